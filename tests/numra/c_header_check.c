/* Builds as C with numra.h as its only include and links numra alone. */
#include "numra.h"

int main(void)
{
    double taps[2] = {0.5, 0.5};
    double hist[2] = {0.0, 0.0};
    double y;
    int n;
    t_numra_window_context win = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, 0, 64);
    t_numra_fft_r2c_context fft = numra_fft_r2c_context_create(64, 0);

    if (win == 0 || fft == 0)
        return 1;
    n = numra_window_context_win_size(win) + numra_fft_r2c_context_fft_size(fft);
    numra_window_context_destroy(win);
    numra_fft_r2c_context_destroy(fft);
    numra_proc_fir(taps, hist, 2, 1.0);
    y = numra_proc_fir(taps, hist, 2, 3.0);
    return (n == 64 + 33 && y == 2.0) ? 0 : 1;
}
