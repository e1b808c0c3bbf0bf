#include "consoledriver.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "suspendguard.h"

#include "lasterror.h"
#include "widestr.h"

namespace wce {

const WCHAR kConsoleDeviceName[6] = {'C', 'O', 'N', '1', ':', 0};

namespace {

constexpr DWORD kInputRecordBytes = 20;
constexpr size_t kLongestTitle = 32768;  // units read from a title at most

// What the driver reads from the input buffer of a request.
enum class Input {
    kSize,        // input_size bytes
    kFixed,       // a record of `bytes` bytes, whatever the size field says
    kRecords,     // input_size input records
    kWideChars,   // input_size wide characters
    kWideText,    // wide text up to and including its terminating 0
    kNarrowText,  // narrow text up to and including its terminating 0
    kReplyArea,   // nothing: a read request answers into the input buffer
};

struct WireRule {
    DWORD code;
    Input input;
    DWORD bytes;        // kFixed: the record size; kReplyArea: bytes per unit of input_size
    DWORD output_unit;  // the output buffer holds output_size x output_unit bytes ...
    DWORD output_room;  // ... or exactly this many when not 0
};

// The driver's side of the control codes whose buffers differ from their size fields.
constexpr WireRule kRules[] = {
    {0x010201B8, Input::kSize, 0, kInputRecordBytes, 0},  // peek input: output size is a count
    {0x010201BC, Input::kReplyArea, kInputRecordBytes, 1, 0},
    {0x010201C0, Input::kRecords, 0, 1, 0},
    {0x010201C4, Input::kFixed, 16, 1, 0},
    {0x010201C8, Input::kFixed, 16, 1, 0},
    {0x010201CC, Input::kFixed, 12, 1, 0},
    {0x010201D0, Input::kFixed, 12, 1, 0},
    {0x010201D4, Input::kFixed, 12, 1, 0},
    {0x010201D8, Input::kFixed, 12, 1, 0},
    {0x010201DC, Input::kFixed, 12, 1, 0},
    {0x010201E0, Input::kFixed, 12, 1, 0},
    {0x010201E4, Input::kFixed, 12, 1, 0},
    {0x010201E8, Input::kFixed, 12, 1, 0},
    {0x010201EC, Input::kFixed, 12, 1, 0},
    {0x010201FC, Input::kSize, 0, 1, 4},  // largest window size: one coordinate
    {0x0102022C, Input::kFixed, 8, 1, 0},
    {0x01020230, Input::kWideText, 0, 1, 0},
    {0x01020234, Input::kNarrowText, 0, 1, 0},
    {0x01020240, Input::kReplyArea, 2, 1, 0},
    {0x01020244, Input::kReplyArea, 1, 1, 0},
    {0x01020248, Input::kWideChars, 0, 1, 0},
};

WireRule RuleFor(DWORD code) {
    for (const WireRule &rule : kRules) {
        if (rule.code == code) return rule;
    }
    return WireRule{code, Input::kSize, 0, 1, 0};
}

size_t TextBytes(const void *input, size_t unit) {
    const uint8_t *bytes = static_cast<const uint8_t *>(input);
    for (size_t units = 0; units < kLongestTitle; ++units) {
        bool zero = true;
        for (size_t index = 0; index < unit; ++index)
            zero = zero && bytes[units * unit + index] == 0;
        if (zero) return (units + 1) * unit;
    }
    return kLongestTitle * unit;
}

size_t InputBytes(const WireRule &rule, const void *input, DWORD input_size) {
    if (input == nullptr) return 0;
    switch (rule.input) {
        case Input::kSize: return input_size;
        case Input::kFixed: return rule.bytes;
        case Input::kRecords: return size_t(input_size) * kInputRecordBytes;
        case Input::kWideChars: return size_t(input_size) * 2;
        case Input::kWideText: return TextBytes(input, 2);
        case Input::kNarrowText: return TextBytes(input, 1);
        case Input::kReplyArea: return 0;
    }
    return 0;
}

size_t CopyInto(void *buffer, size_t room, const std::vector<uint8_t> &data) {
    if (buffer == nullptr || data.empty()) return 0;
    size_t count = data.size() < room ? data.size() : room;
    std::memcpy(buffer, data.data(), count);
    return count;
}

struct State {
    mutable std::mutex lock;
    std::deque<ConsoleAnswer> answers;
    std::vector<ConsoleRequest> requests;
    std::vector<ConsoleOpen> opens;
    std::vector<HANDLE> closes;
    bool fail_next_open = false;
    DWORD open_error = 0;
};

State &TheState() {
    static State state;
    return state;
}

}  // namespace

ConsoleDriverDouble &ConsoleDriver() {
    static ConsoleDriverDouble driver;
    return driver;
}

void ConsoleDriverDouble::Reset() {
    State &state = TheState();
    wce::SuspendGuard guard(state.lock);
    state.answers.clear();
    state.requests.clear();
    state.opens.clear();
    state.closes.clear();
    state.fail_next_open = false;
}

void ConsoleDriverDouble::Script(ConsoleAnswer answer) {
    wce::SuspendGuard guard(TheState().lock);
    TheState().answers.push_back(std::move(answer));
}

void ConsoleDriverDouble::FailNextOpen(DWORD last_error) {
    wce::SuspendGuard guard(TheState().lock);
    TheState().fail_next_open = true;
    TheState().open_error = last_error;
}

std::vector<ConsoleRequest> ConsoleDriverDouble::Requests() const {
    wce::SuspendGuard guard(TheState().lock);
    return TheState().requests;
}

std::vector<ConsoleOpen> ConsoleDriverDouble::Opens() const {
    wce::SuspendGuard guard(TheState().lock);
    return TheState().opens;
}

std::vector<HANDLE> ConsoleDriverDouble::Closes() const {
    wce::SuspendGuard guard(TheState().lock);
    return TheState().closes;
}

bool ConsoleDriverDouble::Serves(LPCWSTR name) const {
    return lstrcmpW(name, kConsoleDeviceName) == 0;
}

BOOL ConsoleDriverDouble::Open(const OpenRequest &request) {
    State &state = TheState();
    wce::SuspendGuard guard(state.lock);
    ConsoleOpen open{std::vector<WCHAR>(request.name, request.name + lstrlenW(request.name)),
                     request.access,
                     request.share,
                     request.security,
                     request.disposition,
                     request.flags,
                     request.template_file,
                     INVALID_HANDLE_VALUE};
    state.opens.push_back(open);
    if (!state.fail_next_open) return TRUE;
    state.fail_next_open = false;
    SetLastError(state.open_error);
    return FALSE;
}

void ConsoleDriverDouble::Opened(const OpenRequest &, HANDLE handle) {
    wce::SuspendGuard guard(TheState().lock);
    if (!TheState().opens.empty()) TheState().opens.back().result = handle;
}

BOOL ConsoleDriverDouble::IoControl(HANDLE handle, DWORD code, LPVOID input, DWORD input_size,
                                    LPVOID output, DWORD output_size, LPDWORD returned,
                                    LPVOID overlapped) {
    WireRule rule = RuleFor(code);
    const uint8_t *in_bytes = static_cast<const uint8_t *>(input);
    ConsoleRequest request{
        handle,
        code,
        std::vector<uint8_t>(in_bytes, in_bytes + InputBytes(rule, input, input_size)),
        input_size,
        output_size,
        input,
        output,
        input != nullptr,
        output != nullptr,
        returned != nullptr,
        overlapped != nullptr};
    ConsoleAnswer answer;
    {
        State &state = TheState();
        wce::SuspendGuard guard(state.lock);
        state.requests.push_back(std::move(request));
        if (!state.answers.empty()) {
            answer = std::move(state.answers.front());
            state.answers.pop_front();
        }
    }
    if (answer.during) answer.during();
    size_t output_room =
        rule.output_room != 0 ? rule.output_room : size_t(output_size) * rule.output_unit;
    size_t copied = CopyInto(output, output_room, answer.output);
    if (rule.input == Input::kReplyArea)
        CopyInto(input, size_t(input_size) * rule.bytes, answer.input);
    if (returned != nullptr)
        *returned = answer.set_returned ? answer.returned : static_cast<DWORD>(copied);
    if (!answer.result) SetLastError(answer.last_error);
    return answer.result;
}

void ConsoleDriverDouble::Closed(HANDLE handle) {
    wce::SuspendGuard guard(TheState().lock);
    TheState().closes.push_back(handle);
}

}  // namespace wce
