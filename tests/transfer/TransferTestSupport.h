#pragma once

// A scripted front end and a simulated receiver for the transfer workflows.

#include "ByteIo.h"
#include "FlashImageBuilder.h"
#include "LinkSettings.h"
#include "Prompter.h"
#include "StbSimulator.h"
#include "TransferSession.h"
#include "TransferUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cf::test {

// Records everything a workflow shows and answers from a script. Hooks let a
// test act at a chosen step or progress value (to cancel there, for example).
class ScriptedUi : public TransferUi {
public:
    void message(const std::string& text) override { prompter.message(text); }
    Answer ask(const std::string& text, Buttons buttons) override {
        return prompter.ask(text, buttons);
    }
    void warning(const std::string& text) override {
        warnings.push_back(text);
        prompter.message(text);
    }
    void ShowStep(TransferStep step, const std::string& text) override {
        steps.push_back(step);
        stepTexts.push_back(text);
        if (onStep) onStep(step);
    }
    void ShowBar(TransferBar bar) override { bars.push_back(bar); }
    void SetProgress(TransferBar bar, int percent) override {
        progress[bar].push_back(percent);
        if (onProgress) onProgress(bar, percent);
    }
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    bool ChooseFile(const FileRequest& request, std::string& path) override {
        requests.push_back(request);
        if (!file) return false;
        path = *file;
        return true;
    }
    DatabaseArea SelectDataBase() override {
        ++areaQuestions;
        return area;
    }
    bool CancelRequested() override { return cancelRequest.load(); }

    // Forgets everything recorded and every answer and hook.
    void Reset() {
        prompter = {};
        warnings.clear();
        steps.clear();
        stepTexts.clear();
        bars.clear();
        progress.clear();
        captions.clear();
        requests.clear();
        file.reset();
        area = DatabaseArea::Default;
        areaQuestions = 0;
        cancelRequest = false;
        onStep = nullptr;
        onProgress = nullptr;
    }

    bool Shown(TransferStep step) const {
        for (TransferStep s : steps)
            if (s == step) return true;
        return false;
    }

    RecordingPrompter prompter;
    std::vector<std::string> warnings;
    std::vector<TransferStep> steps;
    std::vector<std::string> stepTexts;
    std::vector<TransferBar> bars;
    std::map<TransferBar, std::vector<int>> progress;
    std::vector<std::string> captions;
    std::vector<FileRequest> requests;
    std::optional<std::string> file;  // the file dialog's answer; none: Cancel
    DatabaseArea area = DatabaseArea::Default;
    int areaQuestions = 0;
    std::atomic<bool> cancelRequest{false};
    std::function<void(TransferStep)> onStep;
    std::function<void(TransferBar, int)> onProgress;
};

// Short time-outs and no pauses of the workflows' own, so that failures end fast.
inline TransferTiming FastTiming() {
    TransferTiming t;
    t.startPauseMs = 0;
    t.rebootPauseMs = 0;
    t.handshake.attempts = 20;
    t.handshake.pauseMs = 5;
    PacketTiming& p = t.packet;
    p.versionReplyMs = p.chunkReplyMs = p.addressReplyMs = p.burnReplyMs = 500;
    p.dumpReplyMs = p.transferReplyMs = p.rebootReplyMs = 500;
    p.moveReplyMs = p.burnPacketMs = 1000;
    p.dumpPacketMs = p.transferAckMs = 500;
    return t;
}

// The smallest standard flash: boot, code, default (0x10000) and user chunk (last,
// 0x28080 bytes holding a 0x8000-byte database area).
inline std::vector<uint8_t> TestFlash(uint32_t seed = 5) {
    return FlashImageBuilder::StandardImage(0x48000, seed);
}

// Where a chunk lies in a flash image: its offset and extent (next, or up to the
// image's end for the last chunk) and the fields of its header.
struct ChunkSpan {
    size_t offset = 0;
    size_t extent = 0;
    uint32_t length = 0;
    uint32_t next = 0;
};

inline ChunkSpan SpanOf(const std::vector<uint8_t>& image, uint32_t id) {
    size_t pos = 0;
    while (pos + 16 <= image.size()) {
        ChunkSpan span{pos, 0, LoadU32be(&image[pos + 4]), LoadU32be(&image[pos + 8])};
        span.extent = span.next ? span.next : image.size() - pos;
        if (LoadU32be(&image[pos]) == id) return span;
        if (span.next == 0) break;
        pos += span.next;
    }
    ADD_FAILURE() << "no chunk " << std::hex << id;
    return {};
}

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    if (at > bytes.size() || count > bytes.size() - at) {
        ADD_FAILURE() << "slice outside the bytes";
        return {};
    }
    return {bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count)};
}

// A simulated receiver with the link settings that lead to it.
class SimReceiver {
public:
    ::testing::AssertionResult Start(std::vector<uint8_t> flash, StbSimOptions options = {}) {
        m_sim = std::make_unique<StbSimulator>(std::move(flash), std::move(options));
        if (!m_sim->Start()) return ::testing::AssertionFailure() << m_sim->Error();
        return ::testing::AssertionSuccess();
    }
    StbSimulator& Sim() { return *m_sim; }
    LinkSettings Settings(uint32_t transFormat = 1) const {
        LinkSettings s;
        s.port = m_sim->SlavePath();
        s.transFormat = transFormat;
        return s;
    }

private:
    std::unique_ptr<StbSimulator> m_sim;
};

inline const char* GenerationName(StbGeneration g) {
    return g == StbGeneration::Packet ? "Packet" : "Legacy";
}

}  // namespace cf::test
