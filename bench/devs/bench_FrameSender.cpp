// What the frame sender itself costs per block in the stream thread: one
// second of output at 1 MHz on DAC1, DAC2 and DOUT (3000000 words) sent as
// one frame, to a device that takes every word at once, the way the family
// device sends it (frame size set to the block, then the block put).
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "devs/Device.h"
#include "devs/DeviceFrameSender.h"

using namespace KvMeas;

namespace {
class SinkDevice : public Device {
public:
    SinkDevice() : Device(nullptr, nullptr) {}
    bool isOpened() const override { return true; }
    Error rawWordsSend(const unsigned *wrds, unsigned size, unsigned, unsigned *sent)
    {
        m_checksum += size ? wrds[size - 1] : 0;
        *sent = size;
        return Error::Success();
    }
    unsigned long long checksum() const { return m_checksum; }

protected:
    Error protOpen() override { return Error::Success(); }
    Error protClose() override { return Error::Success(); }
    Error protConfigure(DeviceConfig *) override { return Error::Success(); }

private:
    unsigned long long m_checksum = 0;
};
} // namespace

int main()
{
    const int words = 3000000;
    const int blocks = 50;
    std::vector<unsigned> block(words);
    for (int i = 0; i < words; ++i)
        block[i] = static_cast<unsigned>(i);

    SinkDevice dev;
    DeviceFrameSender<SinkDevice, unsigned> sender(&dev);
    QElapsedTimer timer;
    // The first block also pays for the sender's first buffer; it is not counted.
    for (int i = -1; i < blocks; ++i) {
        if (i == 0)
            timer.start();
        sender.setFrameSize(words);
        if (!sender.putFrames(block.data(), words, 0, nullptr).isSuccess()) {
            std::printf("send failed\n");
            return 1;
        }
    }
    const double us = timer.nsecsElapsed() / 1e3 / blocks;
    std::printf("%d blocks of %d words (1 s at 1 MHz on three streams), checksum %llu\n", blocks, words,
                dev.checksum());
    std::printf("sender: %.1f us per block (%.4f%% of the block's real time)\n", us, us / 1e4);
    return 0;
}
