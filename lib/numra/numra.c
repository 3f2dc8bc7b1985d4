#include "numra.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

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
    if (ctx->fft != NULL && ctx->in != NULL)
        ctx->plan = fftw_plan_dft_r2c_1d(size, ctx->in, ctx->fft, FFTW_ESTIMATE);
    if (ctx->plan == NULL) {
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
    fftw_free(ctx->in);
    fftw_free(ctx->fft);
    free(ctx);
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

/* Bin 0 and the Nyquist bin of an even N have no mirror image to fold in. */
static int is_single_sided_bin(int k, int n)
{
    return k == 0 || (n % 2 == 0 && k == n / 2);
}

/* Bin k of the last transform scaled by m / N, where m is 'doubled' for the
 * bins that fold in their mirror image and 1 for the others. */
static void amp_pha_spectrum_pass(t_numra_fft_r2c_context ctx, double doubled, double *amp,
                                  double *pha)
{
    const int n = ctx->size;
    const double inv_n = 1.0 / (double)n;
    const double single = inv_n;
    const double folded = doubled * inv_n;
    const fftw_complex *fft = ctx->fft;
    for (int k = 0; k < ctx->fft_size; ++k) {
        const double re = fft[k][0];
        const double im = fft[k][1];
        if (amp != NULL)
            amp[k] = sqrt(re * re + im * im) * (is_single_sided_bin(k, n) ? single : folded);
        if (pha != NULL)
            pha[k] = atan2(im, re);
    }
}

int numra_fft_r2c_calc_amp_pha_spectrum_peak(t_numra_fft_r2c_context ctx, double *amp, double *pha)
{
    if (ctx == NULL)
        return NUMRA_ERR_INVALID_PARAMS;
    fftw_execute(ctx->plan);
    amp_pha_spectrum_pass(ctx, 2.0, amp, pha);
    return 0;
}

int numra_fft_r2c_calc_amp_pha_spectrum_rms(t_numra_fft_r2c_context ctx, double *amp, double *pha)
{
    if (ctx == NULL)
        return NUMRA_ERR_INVALID_PARAMS;
    fftw_execute(ctx->plan);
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
    const int n = winctx->size;
    const double *c = winctx->coefs;

    /* Each sum is formed as the window applied to a buffer and then summed,
     * in the same order, so fusing the passes changes no result. */
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += c[i] * src[i];
    const double dc_value = sum / ((double)n * winctx->params.coherent_gain_sqrt);
    if (dc != NULL)
        *dc = dc_value;

    if (ac != NULL) {
        double sum2 = 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = c[i] * (src[i] - dc_value);
            sum2 += t * t;
        }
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

#define NUMRA_SEARCH_TILE 1024
#define NUMRA_SEARCH_MAX_HALF_SPAN 64

/* Centre of the first window of greatest power from centre 2h on, with its
 * power in *p; -1 when no window has power. Every bin's square is formed
 * once per tile instead of once per window that covers it; each window's
 * power is still the sum of the same squares in the same order. */
static int search_peak_window(const double *amp, int size, int h, double *p)
{
    int centre = -1;
    double best = 0.0;
    const int first = 2 * h;
    const int end = size - h;
    if (h > NUMRA_SEARCH_MAX_HALF_SPAN) {
        for (int i = first; i < end; ++i) {
            const double pi = window_power(amp, i, h);
            if (pi > best) {
                best = pi;
                centre = i;
            }
        }
        *p = best;
        return centre;
    }
    double sq[NUMRA_SEARCH_TILE + 2 * NUMRA_SEARCH_MAX_HALF_SPAN];
    for (int t0 = first; t0 < end; t0 += NUMRA_SEARCH_TILE) {
        const int t1 = end - t0 < NUMRA_SEARCH_TILE ? end : t0 + NUMRA_SEARCH_TILE;
        const int base = t0 - h;
        for (int j = base; j < t1 + h; ++j)
            sq[j - base] = amp[j] * amp[j];
        for (int i = t0; i < t1; ++i) {
            const double *w = sq + (i - h - base);
            double pi = 0.0;
            for (int j = 0; j <= 2 * h; ++j)
                pi += w[j];
            if (pi > best) {
                best = pi;
                centre = i;
            }
        }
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

    double fund_pwr = 0.0, harm_pwr = 0.0, noise_pwr = 0.0;
    double fund_max = -1e8, other_max = -1e8;
    /* k = (i + h) / ipeak, the nearest harmonic, kept up to date as i
     * grows rather than divided out for every bin. */
    int k = (h + h) / ipeak;
    int next_k_at = (k + 1) * ipeak - h;
    for (int i = h; i < size; ++i) {
        const double a = ampSpectrum[i];
        if (i == next_k_at) {
            ++k;
            next_k_at += ipeak;
        }
        const int in_harmonic = k > 0 && k < harm_cnt && i >= ipeak * k - h && i <= ipeak * k + h;
        if (in_harmonic && k == 1) {
            fund_pwr += a * a;
            if (a > fund_max)
                fund_max = a;
        } else {
            if (in_harmonic)
                harm_pwr += a * a;
            else
                noise_pwr += a * a;
            if (a > other_max)
                other_max = a;
        }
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
