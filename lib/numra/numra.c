#include "numra.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define NUMRA_PI 3.141592653589793
#define NUMRA_TWO_PI 6.283185307179586
#define NUMRA_SQRT2 1.4142135623730951
#define NUMRA_FREQ_SPAN 9
#define NUMRA_WINTYPE_COUNT 9

static double f_rectangle_win_point(int i, int n, void *param)
{
    (void)i;
    (void)n;
    (void)param;
    return 1.0;
}

static double f_hanning_win_point(int i, int n, void *param)
{
    (void)param;
    double a = (double)i * NUMRA_TWO_PI / (double)n;
    return (1.0 - cos(a)) * 0.5;
}

static double f_hamming_win_point(int i, int n, void *param)
{
    (void)param;
    double a = (double)i * NUMRA_TWO_PI / (double)n;
    return 0.54 - 0.46 * cos(a);
}

static double f_bh4_win_point(int i, int n, void *param)
{
    (void)param;
    double a = (double)i * NUMRA_TWO_PI / (double)n;
    return 0.35875 - 0.48829 * cos(a) + 0.14128 * cos(2.0 * a) - 0.01168 * cos(3.0 * a);
}

static double f_bh7_win_pint(int i, int n, void *param)
{
    (void)param;
    double a = (double)i * NUMRA_TWO_PI / (double)n;
    return 0.27105140069342415 - 0.43329793923448606 * cos(a) + 0.21812299954311062 * cos(2.0 * a)
           - 0.0659254463880309 * cos(3.0 * a) + 0.010811742098372268 * cos(4.0 * a)
           - 0.0007765848252250934 * cos(5.0 * a) + 0.000013887217350903198 * cos(6.0 * a);
}

static const t_win_pont_func f_win_func_tbl[NUMRA_WINTYPE_COUNT] = {
    f_rectangle_win_point, f_hanning_win_point, f_hamming_win_point, NULL, NULL, NULL, NULL,
    f_bh4_win_point,       f_bh7_win_pint,
};

t_numra_window_context numra_window_context_create(int wintype, void *param, int size)
{
    if ((unsigned)wintype >= NUMRA_WINTYPE_COUNT || f_win_func_tbl[wintype] == NULL || size < 1)
        return NULL;
    t_win_pont_func point = f_win_func_tbl[wintype];

    t_numra_window_context ctx = malloc(sizeof(*ctx));
    if (ctx == NULL)
        return NULL;
    ctx->coefs = malloc((size_t)size * sizeof(double));
    if (ctx->coefs == NULL) {
        free(ctx);
        return NULL;
    }
    ctx->size = size;

    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < size; ++i) {
        double c = point(i, size, param);
        ctx->coefs[i] = c;
        sum += c;
        sum2 += c * c;
    }
    /* Without a positive mean the gain figures divide by zero. */
    if (!(sum > 0.0)) {
        numra_window_context_destroy(ctx);
        return NULL;
    }
    ctx->params.coherent_gain_sqrt = sum / size;
    ctx->params.coherent_gain = ctx->params.coherent_gain_sqrt * ctx->params.coherent_gain_sqrt;
    ctx->params.inherent_gain = sum2 / size;
    ctx->params.enbw = ctx->params.inherent_gain / ctx->params.coherent_gain;
    ctx->params.freq_span = NUMRA_FREQ_SPAN;
    return ctx;
}

void numra_window_context_destroy(t_numra_window_context ctx)
{
    if (ctx == NULL)
        return;
    free(ctx->coefs);
    free(ctx);
}

int numra_window_context_win_size(t_numra_window_context ctx)
{
    return ctx->size;
}

double numra_window_context_inherent_gain(t_numra_window_context ctx)
{
    return ctx->params.inherent_gain;
}

double numra_window_context_coherent_gain(t_numra_window_context ctx)
{
    return ctx->params.coherent_gain;
}

double numra_window_context_enbw(t_numra_window_context ctx)
{
    return ctx->params.enbw;
}

int numra_window_apply(const double *src, const t_numra_window_context winctx, double *res)
{
    const double *c = winctx->coefs;
    for (int i = 0; i < winctx->size; ++i)
        res[i] = c[i] * src[i];
    return 0;
}

int numra_window_apply_scaled(const double *src, t_numra_window_context winctx, double *res)
{
    const double *c = winctx->coefs;
    /* One division for the block instead of one per sample: the results
     * differ from c * x / g by a rounding step at most. */
    const double inv_g = 1.0 / winctx->params.coherent_gain_sqrt;
    for (int i = 0; i < winctx->size; ++i)
        res[i] = c[i] * src[i] * inv_g;
    return 0;
}

int numra_window_apply_scaled_sum(const double *src, t_numra_window_context winctx, double *res,
                                  double *weighted_sum)
{
    const double *c = winctx->coefs;
    const double inv_g = 1.0 / winctx->params.coherent_gain_sqrt;
    /* The sum waits on each of its additions in turn; the scaled products
     * are made and stored while it does. */
    double sum = 0.0;
    for (int i = 0; i < winctx->size; ++i) {
        const double p = c[i] * src[i];
        sum += p;
        res[i] = p * inv_g;
    }
    *weighted_sum = sum;
    return 0;
}

/*
 * Bluestein's chirp-z transform of a real block of N samples into its first
 * K = N / 2 + 1 bins: X_k = w_k sum_n (x_n w_n) b_(k-n), with
 * w_n = exp(-i pi n^2 / N) and b_m = conj(w_m), the sum a circular
 * convolution of a length m >= N + K - 1 that FFTW transforms fast.
 */
struct st_numra_chirp {
    int m;
    fftw_complex *w;    /* w_n for n < N */
    fftw_complex *fb;   /* transform of b laid out circularly, divided by m */
    fftw_complex *work; /* m values */
    fftw_plan fwd;
    fftw_plan bwd;
};

/* An odd size with a prime factor above this costs FFTW's estimated plans
 * more than the chirp-z convolution; even sizes it transforms fast enough
 * through a half-size complex transform. */
#define NUMRA_CHIRP_MIN_PRIME 16384

static int largest_prime_factor(int n)
{
    int largest = 1;
    for (int p = 2; (long long)p * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? n : largest;
}

/* The least length from n on with no prime factor above 7; 0 past int. */
static int smooth_length(long long n)
{
    for (long long v = n; v <= 0x7fffffff; ++v) {
        long long r = v;
        const int primes[] = {2, 3, 5, 7};
        for (int i = 0; i < 4; ++i) {
            while (r % primes[i] == 0)
                r /= primes[i];
        }
        if (r == 1)
            return (int)v;
    }
    return 0;
}

static void chirp_destroy(struct st_numra_chirp *c)
{
    if (c == NULL)
        return;
    if (c->fwd != NULL)
        fftw_destroy_plan(c->fwd);
    if (c->bwd != NULL)
        fftw_destroy_plan(c->bwd);
    fftw_free(c->w);
    fftw_free(c->fb);
    fftw_free(c->work);
    free(c);
}

static struct st_numra_chirp *chirp_create(int n, int bins)
{
    const int m = smooth_length((long long)n + bins - 1);
    if (m == 0)
        return NULL;
    struct st_numra_chirp *c = calloc(1, sizeof(*c));
    if (c == NULL)
        return NULL;
    c->m = m;
    c->w = fftw_alloc_complex((size_t)n);
    c->fb = fftw_alloc_complex((size_t)m);
    c->work = fftw_alloc_complex((size_t)m);
    if (c->w == NULL || c->fb == NULL || c->work == NULL) {
        chirp_destroy(c);
        return NULL;
    }
    c->fwd = fftw_plan_dft_1d(m, c->work, c->work, FFTW_FORWARD, FFTW_ESTIMATE);
    c->bwd = fftw_plan_dft_1d(m, c->work, c->work, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (c->fwd == NULL || c->bwd == NULL) {
        chirp_destroy(c);
        return NULL;
    }
    /* n^2 is taken modulo 2N in integers, so every angle is exact to one
     * rounding however large n grows. */
    const unsigned long long two_n = 2ull * (unsigned long long)n;
    for (int i = 0; i < n; ++i) {
        const unsigned long long r = ((unsigned long long)i * (unsigned long long)i) % two_n;
        const double a = NUMRA_PI * (double)r / (double)n;
        c->w[i][0] = cos(a);
        c->w[i][1] = -sin(a);
    }
    /* b_j at j for 0 <= j < K and b_-j = b_j at m - j for 0 < j < N. */
    memset(c->work, 0, (size_t)m * sizeof(fftw_complex));
    for (int j = 0; j < bins; ++j) {
        c->work[j][0] = c->w[j][0];
        c->work[j][1] = -c->w[j][1];
    }
    for (int j = 1; j < n; ++j) {
        c->work[m - j][0] = c->w[j][0];
        c->work[m - j][1] = -c->w[j][1];
    }
    fftw_execute(c->fwd);
    const double inv_m = 1.0 / (double)m;
    for (int j = 0; j < m; ++j) {
        c->fb[j][0] = c->work[j][0] * inv_m;
        c->fb[j][1] = c->work[j][1] * inv_m;
    }
    return c;
}

static void chirp_execute(const struct st_numra_chirp *c, int n, int bins, const double *in,
                          fftw_complex *out)
{
    fftw_complex *a = c->work;
    const fftw_complex *w = c->w;
    const fftw_complex *fb = c->fb;
    const int m = c->m;
    for (int i = 0; i < n; ++i) {
        a[i][0] = in[i] * w[i][0];
        a[i][1] = in[i] * w[i][1];
    }
    memset(a + n, 0, (size_t)(m - n) * sizeof(fftw_complex));
    fftw_execute(c->fwd);
    for (int j = 0; j < m; ++j) {
        const double re = a[j][0] * fb[j][0] - a[j][1] * fb[j][1];
        const double im = a[j][0] * fb[j][1] + a[j][1] * fb[j][0];
        a[j][0] = re;
        a[j][1] = im;
    }
    fftw_execute(c->bwd);
    for (int k = 0; k < bins; ++k) {
        out[k][0] = a[k][0] * w[k][0] - a[k][1] * w[k][1];
        out[k][1] = a[k][0] * w[k][1] + a[k][1] * w[k][0];
    }
}

t_numra_fft_r2c_context numra_fft_r2c_context_create(int size, int flags)
{
    (void)flags;
    if (size < 1)
        return NULL;
    t_numra_fft_r2c_context ctx = calloc(1, sizeof(*ctx));
    if (ctx == NULL)
        return NULL;
    ctx->size = size;
    ctx->fft_size = size / 2 + 1;
    ctx->fft = fftw_malloc((size_t)ctx->fft_size * sizeof(fftw_complex));
    ctx->in = fftw_malloc((size_t)size * sizeof(double));
    if (ctx->fft != NULL && ctx->in != NULL) {
        if (size % 2 == 1 && largest_prime_factor(size) > NUMRA_CHIRP_MIN_PRIME)
            ctx->chirp = chirp_create(size, ctx->fft_size);
        if (ctx->chirp == NULL)
            ctx->plan = fftw_plan_dft_r2c_1d(size, ctx->in, ctx->fft, FFTW_ESTIMATE);
    }
    if (ctx->plan == NULL && ctx->chirp == NULL) {
        numra_fft_r2c_context_destroy(ctx);
        return NULL;
    }
    return ctx;
}

void numra_fft_r2c_context_destroy(t_numra_fft_r2c_context ctx)
{
    if (ctx == NULL)
        return;
    if (ctx->plan != NULL)
        fftw_destroy_plan(ctx->plan);
    chirp_destroy(ctx->chirp);
    fftw_free(ctx->in);
    fftw_free(ctx->fft);
    free(ctx);
}

static void fft_execute(t_numra_fft_r2c_context ctx)
{
    if (ctx->chirp != NULL)
        chirp_execute(ctx->chirp, ctx->size, ctx->fft_size, ctx->in, ctx->fft);
    else
        fftw_execute(ctx->plan);
}

double *numra_fft_r2c_context_in_buf(t_numra_fft_r2c_context ctx)
{
    return ctx->in;
}

int numra_fft_r2c_context_in_size(t_numra_fft_r2c_context ctx)
{
    return ctx->size;
}

int numra_fft_r2c_context_fft_size(t_numra_fft_r2c_context ctx)
{
    return ctx->fft_size;
}

double numra_fft_r2c_context_df(const t_numra_fft_r2c_context ctx, double dt)
{
    return 1.0 / ((double)ctx->size * dt);
}

/* Bin k of the last transform scaled by m / N, where m is 'doubled' for the
 * bins that fold in their mirror image and 1 for bin 0 and the Nyquist bin
 * of an even N, which have no mirror image. */
static void amp_pha_spectrum_pass(t_numra_fft_r2c_context ctx, double doubled, double *amp,
                                  double *pha)
{
    const int n = ctx->size;
    const int bins = ctx->fft_size;
    const double single = 1.0 / (double)n;
    const double folded = doubled * single;
    const fftw_complex *fft = ctx->fft;
    if (amp != NULL) {
        /* Folded bins: 1 up to the last, which is the Nyquist bin of an even N. */
        const int folded_end = n % 2 == 0 ? bins - 1 : bins;
        amp[0] = sqrt(fft[0][0] * fft[0][0] + fft[0][1] * fft[0][1]) * single;
        for (int k = 1; k < folded_end; ++k)
            amp[k] = sqrt(fft[k][0] * fft[k][0] + fft[k][1] * fft[k][1]) * folded;
        if (folded_end < bins && folded_end > 0)
            amp[folded_end] = sqrt(fft[folded_end][0] * fft[folded_end][0]
                                   + fft[folded_end][1] * fft[folded_end][1]) * single;
    }
    if (pha != NULL) {
        for (int k = 0; k < bins; ++k)
            pha[k] = atan2(fft[k][1], fft[k][0]);
    }
}

int numra_fft_r2c_calc_amp_pha_spectrum_peak(t_numra_fft_r2c_context ctx, double *amp, double *pha)
{
    if (ctx == NULL)
        return NUMRA_ERR_INVALID_PARAMS;
    fft_execute(ctx);
    amp_pha_spectrum_pass(ctx, 2.0, amp, pha);
    return 0;
}

int numra_fft_r2c_calc_amp_pha_spectrum_rms(t_numra_fft_r2c_context ctx, double *amp, double *pha)
{
    if (ctx == NULL)
        return NUMRA_ERR_INVALID_PARAMS;
    fft_execute(ctx);
    /* The peak spectrum's doubled bins divided by sqrt(2), in the same pass. */
    amp_pha_spectrum_pass(ctx, 2.0 / NUMRA_SQRT2, amp, pha);
    return 0;
}

static int amp_pha_spectrum(const double *src, int size, double dt, int flags, double *amp,
                            double *pha, double *df, int rms)
{
    if (src == NULL || size < 1)
        return NUMRA_ERR_INVALID_PARAMS;
    t_numra_fft_r2c_context ctx = numra_fft_r2c_context_create(size, flags);
    if (ctx == NULL)
        return NUMRA_ERR_MEMORY_ALLOC;
    memcpy(ctx->in, src, (size_t)size * sizeof(double));
    int res = rms ? numra_fft_r2c_calc_amp_pha_spectrum_rms(ctx, amp, pha)
                  : numra_fft_r2c_calc_amp_pha_spectrum_peak(ctx, amp, pha);
    if (df != NULL)
        *df = numra_fft_r2c_context_df(ctx, dt);
    numra_fft_r2c_context_destroy(ctx);
    return res;
}

int numra_amp_pha_spectrum_peak(const double *src, int size, double dt, int flags, double *amp,
                                double *pha, double *df)
{
    return amp_pha_spectrum(src, size, dt, flags, amp, pha, df, 0);
}

int numra_amp_pha_spectrum_rms(const double *src, int size, double dt, int flags, double *amp,
                               double *pha, double *df)
{
    return amp_pha_spectrum(src, size, dt, flags, amp, pha, df, 1);
}

int numra_acdc_estimation_with_window(const double *src, const t_numra_window_context winctx,
                                      double *tmp_buf, double *dc, double *ac)
{
    if (src == NULL || winctx == NULL || tmp_buf == NULL || (ac != NULL && tmp_buf == src))
        return NUMRA_ERR_INVALID_PARAMS;
    /* The DC sum runs in order: its terms cancel, so another order could
     * change a DC near 0 by more than its own size. */
    const double *c = winctx->coefs;
    double sum = 0.0;
    for (int i = 0; i < winctx->size; ++i)
        sum += c[i] * src[i];
    return numra_acdc_estimation_from_sum(src, winctx, sum, dc, ac);
}

int numra_acdc_estimation_from_sum(const double *src, const t_numra_window_context winctx,
                                   double weighted_sum, double *dc, double *ac)
{
    if (src == NULL || winctx == NULL)
        return NUMRA_ERR_INVALID_PARAMS;
    const int n = winctx->size;
    const double *c = winctx->coefs;
    const double dc_value = weighted_sum / ((double)n * winctx->params.coherent_gain_sqrt);
    if (dc != NULL)
        *dc = dc_value;

    if (ac != NULL) {
        /* Every term is a square: four partial sums, added at the end, do
         * not wait on each other and differ from one running sum only by
         * rounding. */
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const double t0 = c[i] * (src[i] - dc_value);
            const double t1 = c[i + 1] * (src[i + 1] - dc_value);
            const double t2 = c[i + 2] * (src[i + 2] - dc_value);
            const double t3 = c[i + 3] * (src[i + 3] - dc_value);
            s0 += t0 * t0;
            s1 += t1 * t1;
            s2 += t2 * t2;
            s3 += t3 * t3;
        }
        for (; i < n; ++i) {
            const double t = c[i] * (src[i] - dc_value);
            s0 += t * t;
        }
        const double sum2 = (s0 + s1) + (s2 + s3);
        *ac = sqrt(sum2 / ((double)n * winctx->params.inherent_gain));
    }
    return 0;
}

int numra_acdc_estimation(const double *src, int size, double *dc, double *ac)
{
    if (src == NULL || size < 1)
        return NUMRA_ERR_INVALID_PARAMS;
    double *tmp = malloc((size_t)size * sizeof(double));
    t_numra_window_context ctx = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, NULL, size);
    int res = (tmp == NULL || ctx == NULL)
                  ? NUMRA_ERR_MEMORY_ALLOC
                  : numra_acdc_estimation_with_window(src, ctx, tmp, dc, ac);
    free(tmp);
    numra_window_context_destroy(ctx);
    return res;
}

/* Also false for NaN, and for the infinity of a zero sample interval. */
static int valid_df(double df)
{
    return df > 0.0 && isfinite(df);
}

static double window_power(const double *amp, int centre, int h)
{
    double p = 0.0;
    for (int j = centre - h; j <= centre + h; ++j)
        p += amp[j] * amp[j];
    return p;
}

/* Centre of the first window of greatest power from centre 2h on, with its
 * power in *p; -1 when no window has power. The greatest window holds at
 * least the greatest square m of a bin any window covers, so a window all
 * of whose squares are below m / 9 (m / (2h + 1)) cannot be it: only the
 * windows around a bin of at least that much are summed, each as
 * window_power sums it. A spectrum with a tone has a few such bins; one of
 * bare noise has more and costs up to a sum per window, as without the
 * filter. */
static int search_peak_window(const double *amp, int size, int h, double *p)
{
    int centre = -1;
    double best = 0.0;
    const int first = 2 * h;
    const int end = size - h;
    if (end <= first) {
        *p = best;
        return centre;
    }
    /* Bins h to size - 1 lie in some window. Four running maxima side by
     * side; a NaN square is passed over, as the windows holding it never
     * win. */
    double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
    int j = h;
    for (; j + 4 <= size; j += 4) {
        const double s0 = amp[j] * amp[j], s1 = amp[j + 1] * amp[j + 1];
        const double s2 = amp[j + 2] * amp[j + 2], s3 = amp[j + 3] * amp[j + 3];
        m0 = s0 > m0 ? s0 : m0;
        m1 = s1 > m1 ? s1 : m1;
        m2 = s2 > m2 ? s2 : m2;
        m3 = s3 > m3 ? s3 : m3;
    }
    for (; j < size; ++j) {
        const double s0 = amp[j] * amp[j];
        m0 = s0 > m0 ? s0 : m0;
    }
    m0 = m1 > m0 ? m1 : m0;
    m2 = m3 > m2 ? m3 : m2;
    const double m = m2 > m0 ? m2 : m0;
    /* Below the bound with a margin for the rounding of a window's sum. */
    const double bound = m / ((2 * h + 1) * (1.0 + 1e-9));
    int next = first; /* the first centre not yet summed */
    for (j = h; j < size; ++j) {
        if (!(amp[j] * amp[j] >= bound))
            continue;
        int c = j - h > next ? j - h : next;
        const int stop = j + h + 1 < end ? j + h + 1 : end;
        for (; c < stop; ++c) {
            const double pc = window_power(amp, c, h);
            if (pc > best) {
                best = pc;
                centre = c;
            }
        }
        if (c > next)
            next = c;
    }
    *p = best;
    return centre;
}

int numra_find_peak_freq_spectrum(const double *amp_spectrum, int size, double df, double search_freq,
                                  const t_numra_window_context winctx, double *peak_freq,
                                  double *peak_pwr)
{
    if (amp_spectrum == NULL || winctx == NULL || (peak_freq == NULL && peak_pwr == NULL)
        || !valid_df(df) || winctx->params.freq_span <= 0)
        return NUMRA_ERR_INVALID_PARAMS;
    const int span = winctx->params.freq_span;
    const int h = span / 2;

    int centre;
    double p;
    if (search_freq > 0.0) {
        /* The window at bin freq_span must fit in the spectrum. */
        if (size < span + h + 1)
            return NUMRA_ERR_INVALID_PARAMS;
        /* Compared as double first: a far frequency must not overflow int. */
        const double bin = search_freq / df + 0.5;
        const int last = size - h - 1;
        centre = bin >= (double)last ? last : (int)bin;
        if (centre < span)
            centre = span;
        p = window_power(amp_spectrum, centre, h);
    } else {
        centre = search_peak_window(amp_spectrum, size, h, &p);
        if (centre < 0)
            return NUMRA_ERR_INTERNAL_CALC;
    }

    if (peak_freq != NULL) {
        double f = 0.0;
        for (int j = centre - h; j <= centre + h; ++j)
            f += (double)j * amp_spectrum[j] * amp_spectrum[j] * df;
        /* A given-frequency window without power has no weighted frequency. */
        *peak_freq = p > 0.0 ? f / p : NAN;
    }
    if (peak_pwr != NULL)
        *peak_pwr = p / winctx->params.enbw;
    return 0;
}

int numra_find_peak_freq(const double *src, int size, double dt, double search_freq,
                         double *peak_freq, double *peak_pwr)
{
    if (src == NULL || size < 1 || !(dt > 0.0))
        return NUMRA_ERR_INVALID_PARAMS;
    double *work = malloc((size_t)size * sizeof(double));
    t_numra_window_context ctx = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, NULL, size);
    int res = (work == NULL || ctx == NULL) ? NUMRA_ERR_MEMORY_ALLOC : 0;
    double df = 0.0;
    if (res == 0)
        res = numra_window_apply_scaled(src, ctx, work);
    if (res == 0)
        res = numra_amp_pha_spectrum_peak(work, size, dt, 0, work, NULL, &df);
    if (res == 0)
        res = numra_find_peak_freq_spectrum(work, size / 2 + 1, df, search_freq, ctx, peak_freq,
                                            peak_pwr);
    free(work);
    numra_window_context_destroy(ctx);
    return res;
}

struct noise_sums {
    double sum[4];
    double max[4];
};

/* Squares and maxima of the bins from..to - 1 added to the four lanes. */
static void add_noise(const double *amp, int from, int to, struct noise_sums *ns)
{
    double s0 = ns->sum[0], s1 = ns->sum[1], s2 = ns->sum[2], s3 = ns->sum[3];
    double m0 = ns->max[0], m1 = ns->max[1], m2 = ns->max[2], m3 = ns->max[3];
    int j = from;
    for (; j + 4 <= to; j += 4) {
        const double a0 = amp[j], a1 = amp[j + 1], a2 = amp[j + 2], a3 = amp[j + 3];
        s0 += a0 * a0;
        s1 += a1 * a1;
        s2 += a2 * a2;
        s3 += a3 * a3;
        m0 = a0 > m0 ? a0 : m0;
        m1 = a1 > m1 ? a1 : m1;
        m2 = a2 > m2 ? a2 : m2;
        m3 = a3 > m3 ? a3 : m3;
    }
    for (; j < to; ++j) {
        s0 += amp[j] * amp[j];
        m0 = amp[j] > m0 ? amp[j] : m0;
    }
    ns->sum[0] = s0;
    ns->sum[1] = s1;
    ns->sum[2] = s2;
    ns->sum[3] = s3;
    ns->max[0] = m0;
    ns->max[1] = m1;
    ns->max[2] = m2;
    ns->max[3] = m3;
}

int numra_calc_spectrum_params(const double *ampSpectrum, int size, double df, double peak_freq,
                               int harm_cnt, const t_numra_window_context winctx, double *SNR,
                               double *THD, double *SINAD, double *SFDR, double *ENOB)
{
    double *outs[] = {SNR, THD, SINAD, SFDR, ENOB};
    for (size_t o = 0; o < sizeof(outs) / sizeof(outs[0]); ++o) {
        if (outs[o] != NULL)
            *outs[o] = 0.0;
    }

    if (ampSpectrum == NULL || winctx == NULL || !valid_df(df) || harm_cnt < 2
        || winctx->params.freq_span <= 0)
        return NUMRA_ERR_INVALID_PARAMS;
    const int span = winctx->params.freq_span;
    const int h = span / 2;
    if (size < span + h + 1)
        return NUMRA_ERR_INVALID_PARAMS;

    /* Below freq_span the fundamental's bins overlap its 2nd harmonic's. */
    const double bin = peak_freq / df + 0.5;
    if (!(bin >= (double)span))
        return NUMRA_ERR_INVALID_PARAMS;
    /* A fundamental far beyond the spectrum owns no bin; keep ipeak * k in int. */
    const int ipeak = bin > (double)size + span ? size + span : (int)bin;

    /* The harmonics' windows in turn, bin by bin in order; the noise bins
     * between them in four running sums and maxima side by side: the sum of
     * squares differs from one running sum only by rounding, and no sum
     * waits on the one before. */
    double fund_pwr = 0.0, harm_pwr = 0.0;
    double fund_max = -1e8;
    struct noise_sums ns = {{0.0, 0.0, 0.0, 0.0}, {-1e8, -1e8, -1e8, -1e8}};
    int i = h;
    for (int k = 1;; ++k) {
        const long long w0 = (long long)ipeak * k - h;
        if (k >= harm_cnt || w0 >= size) {
            add_noise(ampSpectrum, i, size, &ns);
            break;
        }
        add_noise(ampSpectrum, i, (int)w0, &ns);
        const int w1 = (long long)ipeak * k + h + 1 < size ? (int)((long long)ipeak * k + h + 1) : size;
        /* Windows never overlap when freq_span is odd, as numra makes it. */
        for (int j = (int)w0 > i ? (int)w0 : i; j < w1; ++j) {
            const double a = ampSpectrum[j];
            if (k == 1) {
                fund_pwr += a * a;
                if (a > fund_max)
                    fund_max = a;
            } else {
                harm_pwr += a * a;
                if (a > ns.max[0])
                    ns.max[0] = a;
            }
        }
        i = w1;
    }
    double noise_pwr = (ns.sum[0] + ns.sum[1]) + (ns.sum[2] + ns.sum[3]);
    double other_max = ns.max[0];
    for (int l = 1; l < 4; ++l) {
        if (ns.max[l] > other_max)
            other_max = ns.max[l];
    }
    const double enbw = winctx->params.enbw;
    fund_pwr /= enbw;
    harm_pwr /= enbw;
    noise_pwr /= enbw;
    const double harm_noise_pwr = noise_pwr + harm_pwr;

    if (!(fund_pwr > 0.0))
        return NUMRA_ERR_INTERNAL_CALC;

    int res = 0;
    if (SFDR != NULL)
        *SFDR = other_max > 0.0 ? 20.0 * log10(fund_max / other_max) : NAN;

    if (SNR != NULL) {
        if (noise_pwr > 0.0) {
            const double v = 10.0 * log10(fund_pwr / noise_pwr);
            if (v < 0.0)
                res = NUMRA_ERR_INTERNAL_CALC;
            else
                *SNR = v;
        } else {
            *SNR = NAN;
        }
    }

    if (THD != NULL) {
        if (harm_pwr > 0.0) {
            const double v = 10.0 * log10(harm_pwr / fund_pwr);
            if (v > 0.0)
                res = NUMRA_ERR_INTERNAL_CALC;
            else
                *THD = v;
        } else {
            *THD = NAN;
        }
    }

    if (SINAD != NULL || ENOB != NULL) {
        if (harm_noise_pwr > 0.0) {
            const double v = 10.0 * log10(fund_pwr / harm_noise_pwr);
            if (v < 0.0)
                return NUMRA_ERR_INTERNAL_CALC;
            if (SINAD != NULL)
                *SINAD = v;
            if (ENOB != NULL)
                *ENOB = (v - 1.76) / 6.02;
        } else {
            if (SINAD != NULL)
                *SINAD = NAN;
            if (ENOB != NULL)
                *ENOB = NAN;
        }
    }
    return res;
}

double numra_proc_fir(const double *coef, double *prev_x, int ntap, double new_x)
{
    if (coef == NULL || prev_x == NULL || ntap < 1)
        return 0.0;
    for (int n = ntap - 1; n > 0; --n)
        prev_x[n] = prev_x[n - 1];
    prev_x[0] = new_x;
    double y = 0.0;
    for (int n = 0; n < ntap; ++n)
        y += prev_x[n] * coef[n];
    return y;
}
