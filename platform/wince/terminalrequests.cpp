// The console requests on the terminal console's screen buffer and input:
// what each control code's buffers carry (the same wire as the port library
// sends) and what the driver does with them.
#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "consolewire.h"
#include "lasterror.h"
#include "suspendguard.h"
#include "terminalconsole.h"

namespace wce {

namespace {

constexpr DWORD kOperationAborted = 995;
constexpr size_t kLongestTitle = 1024;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

template <typename T>
T *At(DWORD wire_pointer) {
  return reinterpret_cast<T *>(static_cast<uintptr_t>(wire_pointer));
}

template <typename T>
bool Fits(LPVOID buffer, DWORD size) {
  return buffer != nullptr && size >= sizeof(T);
}

WCHAR WideOf(char narrow) {
  WCHAR wide = '?';
  MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1);
  return wide;
}

char NarrowOf(WCHAR wide) {
  char narrow = '?';
  if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, "?", nullptr) != 1) narrow = '?';
  return narrow;
}

std::vector<WCHAR> WideText(const void *characters, size_t count, bool wide) {
  std::vector<WCHAR> text(count);
  for (size_t index = 0; index < count; ++index)
    text[index] = wide ? static_cast<const WCHAR *>(characters)[index]
                       : WideOf(static_cast<const char *>(characters)[index]);
  return text;
}

// A terminated title of either width, at most kLongestTitle characters.
std::vector<WCHAR> TitleText(const void *title, bool wide) {
  size_t length = 0;
  while (length < kLongestTitle && (wide ? static_cast<const WCHAR *>(title)[length] != 0
                                         : static_cast<const char *>(title)[length] != 0))
    ++length;
  return WideText(title, length, wide);
}

// The title sequence; control characters in the title become blanks so that
// a title cannot end the sequence or start another one.
std::string TitleSequence(std::vector<WCHAR> title) {
  for (WCHAR &character : title)
    if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0)) character = ' ';
  std::string utf8(title.size() * 3, '\0');
  const int size = title.empty() ? 0
                                 : WideCharToMultiByte(CP_UTF8, 0, title.data(), int(title.size()), &utf8[0],
                                                       int(utf8.size()), nullptr, nullptr);
  utf8.resize(size_t(size > 0 ? size : 0));
  return "\x1b]0;" + utf8 + "\x07";
}

bool KeyCharacter(const INPUT_RECORD &record, WCHAR *character) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  *character = record.Event.KeyEvent.uChar.UnicodeChar;
  return *character != 0;
}

// The part of a rectangle inside the screen; Right < Left when none.
SMALL_RECT Clipped(SMALL_RECT rect, SHORT width, SHORT height) {
  return SMALL_RECT{std::max<SHORT>(rect.Left, 0), std::max<SHORT>(rect.Top, 0),
                    std::min<SHORT>(rect.Right, SHORT(width - 1)), std::min<SHORT>(rect.Bottom, SHORT(height - 1))};
}

bool Empty(const SMALL_RECT &rect) { return rect.Right < rect.Left || rect.Bottom < rect.Top; }

}  // namespace

TerminalConsole::Reply TerminalConsole::Serve(const Request &request) {
  switch (request.code) {
    case port::kReadInput: return ReadInputRecords(request);
    case port::kReadConsoleW: case port::kReadConsoleA: return ReadCharacters(request);
    case port::kGenerateCtrlEvent:
      if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
      Interrupt(static_cast<const DWORD *>(request.input)[0]);
      return Reply{TRUE, 0};
    default: break;
  }
  SuspendGuard guard(lock_);
  Reply reply;
  switch (request.code) {
    case port::kQueryDevice: case port::kPeekInput: case port::kWriteInput:
    case port::kGetInputEvents: case port::kFlushInput:
      return ServeInput(request);
    case port::kReadOutput: case port::kWriteOutput: reply = ServeBlock(request); break;
    case port::kScroll: reply = ServeScroll(request); break;
    case port::kWriteConsoleW: case port::kWriteConsoleA: reply = ServeOutput(request); break;
    case port::kSetTitleW: case port::kSetTitleA: case port::kGetTitleW: case port::kGetTitleA:
      return ServeTitle(request);
    default:
      if (request.code >= port::kReadCharactersW && request.code <= port::kFillAttribute) {
        reply = ServeRun(request);
        break;
      }
      reply = ServeSettings(request);
      break;
  }
  Present();
  return reply;
}

TerminalConsole::Reply TerminalConsole::ServeInput(const Request &request) {
  DWORD *count = static_cast<DWORD *>(request.output);
  switch (request.code) {
    case port::kQueryDevice:
      if (!Fits<DWORD>(request.output, request.output_size)) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
      std::memcpy(request.output, "CON:", 4);
      return Reply{TRUE, 4};
    case port::kWriteInput: {
      if (request.input == nullptr && request.input_size != 0) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
      const INPUT_RECORD *records = static_cast<const INPUT_RECORD *>(request.input);
      input_.insert(input_.end(), records, records + request.input_size);
      if (Fits<DWORD>(request.output, request.output_size)) *count = request.input_size;
      return Reply{TRUE, sizeof(DWORD)};
    }
    default: break;
  }
  StartReading();
  if (request.code == port::kFlushInput) {
    input_.clear();
    return Reply{TRUE, 0};
  }
  if (request.code == port::kGetInputEvents) {
    if (!Fits<DWORD>(request.output, request.output_size)) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    *count = DWORD(input_.size());
    return Reply{TRUE, sizeof(DWORD)};
  }
  // Peek: the count asked for is the input, the records go to the output.
  if (!Fits<DWORD>(request.input, request.input_size)) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  DWORD wanted = std::min(*static_cast<const DWORD *>(request.input), request.output_size);
  if (request.output == nullptr) wanted = 0;
  const DWORD peeked = std::min(wanted, DWORD(input_.size()));
  std::copy(input_.begin(), input_.begin() + peeked, static_cast<INPUT_RECORD *>(request.output));
  return Reply{TRUE, peeked};
}

TerminalConsole::Reply TerminalConsole::ReadInputRecords(const Request &request) {
  if (request.input == nullptr && request.input_size != 0) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  INPUT_RECORD *records = static_cast<INPUT_RECORD *>(request.input);
  DWORD taken = 0;
  {
    SuspendGuard guard(lock_);
    StartReading();
  }
  if (request.input_size != 0) {
    WaitUntil([&] {
      while (taken < request.input_size && !input_.empty()) {
        records[taken++] = input_.front();
        input_.pop_front();
      }
      return taken != 0;
    });
  }
  if (Fits<DWORD>(request.output, request.output_size)) *static_cast<DWORD *>(request.output) = taken;
  return Reply{TRUE, sizeof(DWORD)};
}

// A line read waits for Enter, echoing and editing the line as it is typed,
// and gives the line with a carriage return and line feed; without line
// input any typed characters do. An interruption of the waiting thread (a
// signal handler run on it) ends the wait.
TerminalConsole::Reply TerminalConsole::ReadCharacters(const Request &request) {
  const bool wide = request.code == port::kReadConsoleW;
  if (request.input == nullptr && request.input_size != 0) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  bool line, echo;
  {
    SuspendGuard guard(lock_);
    StartReading();
    line = (input_mode_ & kLineInput) != 0;
    echo = line && (input_mode_ & kEchoInput) != 0;
  }
  DWORD *count = Fits<DWORD>(request.output, request.output_size) ? static_cast<DWORD *>(request.output) : nullptr;
  const bool got = request.input_size == 0 ||
                   WaitUntil([&] { return !ready_.empty() || (line ? TakeLineCharacters(echo) : TakeAnyCharacters()); });
  if (!got) {
    if (count != nullptr) *count = 0;
    return Reply{Fail(kOperationAborted), sizeof(DWORD)};
  }
  SuspendGuard guard(lock_);
  const DWORD given = std::min(request.input_size, DWORD(ready_.size()));
  for (DWORD index = 0; index < given; ++index) {
    if (wide) static_cast<WCHAR *>(request.input)[index] = ready_[index];
    else static_cast<char *>(request.input)[index] = NarrowOf(ready_[index]);
  }
  ready_.erase(ready_.begin(), ready_.begin() + given);
  if (count != nullptr) *count = given;
  return Reply{TRUE, sizeof(DWORD)};
}

bool TerminalConsole::TakeLineCharacters(bool echo) {
  WCHAR character;
  while (!input_.empty()) {
    const bool typed = KeyCharacter(input_.front(), &character);
    input_.pop_front();
    if (!typed) continue;
    std::vector<WCHAR> shown;
    if (character == '\r') {
      line_.push_back('\r');
      line_.push_back('\n');
      ready_.swap(line_);
      line_.clear();
      if (echo) WriteWide({'\r', '\n'}, true);
      return true;
    }
    if (character == '\b') {
      if (line_.empty()) continue;
      line_.pop_back();
      shown = {'\b', ' ', '\b'};
    } else {
      line_.push_back(character);
      shown = {character};
    }
    if (echo) WriteWide(shown, true);
  }
  return false;
}

bool TerminalConsole::TakeAnyCharacters() {
  WCHAR character;
  for (; !input_.empty(); input_.pop_front())
    if (KeyCharacter(input_.front(), &character)) ready_.push_back(character);
  return !ready_.empty();
}

void TerminalConsole::WriteWide(const std::vector<WCHAR> &text, bool processed) {
  screen_.WriteText(text.data(), text.size(), processed, (output_mode_ & kWrapAtEndOfLine) != 0);
  drawn_ = true;
  Present();
}

TerminalConsole::Reply TerminalConsole::ServeOutput(const Request &request) {
  if (request.input == nullptr && request.input_size != 0) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  const std::vector<WCHAR> text = WideText(request.input, request.input_size, request.code == port::kWriteConsoleW);
  drawn_ = true;
  screen_.WriteText(text.data(), text.size(), (output_mode_ & kProcessedOutput) != 0,
                    (output_mode_ & kWrapAtEndOfLine) != 0);
  if (Fits<DWORD>(request.output, request.output_size)) *static_cast<DWORD *>(request.output) = request.input_size;
  return Reply{TRUE, sizeof(DWORD)};
}

// Runs of characters or attributes and fills: from the start cell on, line
// after line, up to the length or the end of the screen buffer.
TerminalConsole::Reply TerminalConsole::ServeRun(const Request &request) {
  const bool fill = request.code >= port::kFillCharacterW;
  if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  port::RunRecord run;
  std::memcpy(&run, request.input, sizeof run);  // a fill record has the same layout
  if (!screen_.Contains(run.start) || (!fill && run.data == 0 && run.length != 0))
    return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  const size_t first = size_t(run.start.Y) * size_t(screen_.Width()) + size_t(run.start.X);
  const size_t cells = std::min(size_t(run.length), size_t(screen_.Width()) * size_t(screen_.Height()) - first);
  const bool writes = request.code != port::kReadCharactersW && request.code != port::kReadCharactersA &&
                      request.code != port::kReadAttributes;
  if (writes) drawn_ = true;
  for (size_t index = 0; index < cells; ++index) {
    const size_t at = first + index;
    Cell &cell = screen_.At(COORD{SHORT(at % size_t(screen_.Width())), SHORT(at / size_t(screen_.Width()))});
    switch (request.code) {
      case port::kReadCharactersW: At<WCHAR>(run.data)[index] = cell.character; break;
      case port::kReadCharactersA: At<char>(run.data)[index] = NarrowOf(cell.character); break;
      case port::kReadAttributes: At<WORD>(run.data)[index] = cell.attribute; break;
      case port::kWriteCharactersW: cell.character = At<const WCHAR>(run.data)[index]; break;
      case port::kWriteCharactersA: cell.character = WideOf(At<const char>(run.data)[index]); break;
      case port::kWriteAttributes: cell.attribute = At<const WORD>(run.data)[index]; break;
      case port::kFillCharacterW: cell.character = WCHAR(run.data); break;
      case port::kFillCharacterA: cell.character = WideOf(char(run.data & 0xFF)); break;
      default: cell.attribute = WORD(run.data); break;  // kFillAttribute
    }
  }
  if (Fits<DWORD>(request.output, request.output_size)) *static_cast<DWORD *>(request.output) = DWORD(cells);
  return Reply{TRUE, sizeof(DWORD)};
}

// A block of cells between the caller's buffer and a region of the screen;
// the region comes back as the part of it that was read or written.
TerminalConsole::Reply TerminalConsole::ServeBlock(const Request &request) {
  if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  port::BlockRecord block;
  std::memcpy(&block, request.input, sizeof block);
  CHAR_INFO *buffer = At<CHAR_INFO>(block.buffer);
  SMALL_RECT *region = At<SMALL_RECT>(block.region);
  const COORD size = block.buffer_size, origin = block.buffer_coord;
  if (buffer == nullptr || region == nullptr || origin.X < 0 || origin.Y < 0 || origin.X >= size.X ||
      origin.Y >= size.Y)
    return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  SMALL_RECT part = Clipped(*region, screen_.Width(), screen_.Height());
  part.Right = std::min<SHORT>(part.Right, SHORT(region->Left + size.X - origin.X - 1));
  part.Bottom = std::min<SHORT>(part.Bottom, SHORT(region->Top + size.Y - origin.Y - 1));
  const bool writes = request.code == port::kWriteOutput;
  if (writes) drawn_ = true;
  for (SHORT y = part.Top; !Empty(part) && y <= part.Bottom; ++y) {
    for (SHORT x = part.Left; x <= part.Right; ++x) {
      CHAR_INFO &slot = buffer[size_t(origin.Y + y - region->Top) * size_t(size.X) + size_t(origin.X + x - region->Left)];
      Cell &cell = screen_.At(COORD{x, y});
      if (writes) cell = Cell{slot.Char.UnicodeChar, slot.Attributes};
      else slot.Char.UnicodeChar = cell.character, slot.Attributes = cell.attribute;
    }
  }
  *region = part;
  return Reply{TRUE, 0};
}

TerminalConsole::Reply TerminalConsole::ServeScroll(const Request &request) {
  if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  port::ScrollRecord scroll;
  std::memcpy(&scroll, request.input, sizeof scroll);
  const SMALL_RECT *source = At<const SMALL_RECT>(scroll.scroll);
  const SMALL_RECT *clip = At<const SMALL_RECT>(scroll.clip);
  const CHAR_INFO *fill = At<const CHAR_INFO>(scroll.fill);
  if (source == nullptr || fill == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  const SMALL_RECT whole = {0, 0, SHORT(screen_.Width() - 1), SHORT(screen_.Height() - 1)};
  const SMALL_RECT part = Clipped(*source, screen_.Width(), screen_.Height());
  if (Empty(part)) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  // The destination moves with the part of the source that is cut away.
  const COORD destination = {SHORT(scroll.destination.X + part.Left - source->Left),
                             SHORT(scroll.destination.Y + part.Top - source->Top)};
  drawn_ = true;
  screen_.Scroll(part, clip != nullptr ? Clipped(*clip, screen_.Width(), screen_.Height()) : whole, destination,
                 Cell{fill->Char.UnicodeChar, fill->Attributes});
  return Reply{TRUE, 0};
}

TerminalConsole::Reply TerminalConsole::ServeTitle(const Request &request) {
  const bool wide = request.code == port::kSetTitleW || request.code == port::kGetTitleW;
  if (request.code == port::kSetTitleW || request.code == port::kSetTitleA) {
    if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    title_ = TitleText(request.input, wide);
    const std::string sequence = TitleSequence(title_);
    if (write(output_descriptor_, sequence.data(), sequence.size()) < 0) return Reply{Fail(ERROR_GEN_FAILURE), 0};
    return Reply{TRUE, 0};
  }
  // The size is the room in characters, the terminating 0 included.
  if (request.output == nullptr || request.output_size == 0) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
  const DWORD length = std::min(DWORD(title_.size()), request.output_size - 1);
  for (DWORD index = 0; index <= length; ++index) {
    const WCHAR character = index < length ? title_[index] : 0;
    if (wide) static_cast<WCHAR *>(request.output)[index] = character;
    else static_cast<char *>(request.output)[index] = NarrowOf(character);
  }
  return Reply{TRUE, length};
}

TerminalConsole::Reply TerminalConsole::ServeSettings(const Request &request) {
  const LPVOID in = request.input, out = request.output;
  const COORD size = {screen_.Width(), screen_.Height()};
  switch (request.code) {
    case port::kGetMode:
      if (!Fits<DWORD>(out, request.output_size)) break;
      *static_cast<DWORD *>(out) = IsInput(request.handle) ? input_mode_ : output_mode_;
      return Reply{TRUE, sizeof(DWORD)};
    case port::kSetMode:
      if (!Fits<DWORD>(in, request.input_size)) break;
      (IsInput(request.handle) ? input_mode_ : output_mode_) = *static_cast<const DWORD *>(in);
      return Reply{TRUE, 0};
    case port::kGetScreenBufferInfo: {
      if (!Fits<CONSOLE_SCREEN_BUFFER_INFO>(out, request.output_size)) break;
      const CONSOLE_SCREEN_BUFFER_INFO information = {
          size, screen_.cursor, screen_.attribute, SMALL_RECT{0, 0, SHORT(size.X - 1), SHORT(size.Y - 1)}, size};
      std::memcpy(out, &information, sizeof information);
      return Reply{TRUE, sizeof information};
    }
    case port::kGetLargestWindow:  // the size field says 0; the driver gives one coordinate
      if (out == nullptr) break;
      std::memcpy(out, &size, sizeof size);
      return Reply{TRUE, sizeof size};
    case port::kGetCursorInfo: {
      if (!Fits<CONSOLE_CURSOR_INFO>(out, request.output_size)) break;
      const CONSOLE_CURSOR_INFO information = {screen_.cursor_size, screen_.cursor_visible ? TRUE : FALSE};
      std::memcpy(out, &information, sizeof information);
      return Reply{TRUE, sizeof information};
    }
    case port::kSetCursorInfo: {
      if (!Fits<CONSOLE_CURSOR_INFO>(in, request.input_size)) break;
      const CONSOLE_CURSOR_INFO *information = static_cast<const CONSOLE_CURSOR_INFO *>(in);
      if (information->dwSize < 1 || information->dwSize > 100) break;
      screen_.cursor_size = information->dwSize;
      screen_.cursor_visible = information->bVisible != FALSE;
      drawn_ = true;
      return Reply{TRUE, 0};
    }
    case port::kGetMouseButtons:  // the terminal's mouse is not read
      if (!Fits<DWORD>(out, request.output_size)) break;
      *static_cast<DWORD *>(out) = 0;
      return Reply{TRUE, sizeof(DWORD)};
    case port::kSetCursorPosition: {
      if (!Fits<COORD>(in, request.input_size)) break;
      const COORD position = *static_cast<const COORD *>(in);
      if (!screen_.Contains(position)) break;
      screen_.cursor = position;
      drawn_ = true;
      return Reply{TRUE, 0};
    }
    case port::kSetTextAttribute:
      if (!Fits<WORD>(in, request.input_size)) break;
      screen_.attribute = *static_cast<const WORD *>(in);
      return Reply{TRUE, 0};
    case port::kSetActiveBuffer: return Reply{TRUE, 0};
    case port::kSetBufferSize: {  // the terminal decides the size
      if (!Fits<COORD>(in, request.input_size)) break;
      const COORD wanted = *static_cast<const COORD *>(in);
      if (wanted.X == size.X && wanted.Y == size.Y) return Reply{TRUE, 0};
      return Reply{Fail(ERROR_NOT_SUPPORTED), 0};
    }
    case port::kSetWindowInfo: {  // the whole screen, or no change
      if (!Fits<SMALL_RECT>(in, request.input_size)) break;
      const SMALL_RECT window = *static_cast<const SMALL_RECT *>(in);
      const bool whole = window.Left == 0 && window.Top == 0 && window.Right == size.X - 1 && window.Bottom == size.Y - 1;
      const bool unchanged = window.Left == 0 && window.Top == 0 && window.Right == 0 && window.Bottom == 0;
      if (whole || unchanged) return Reply{TRUE, 0};
      return Reply{Fail(ERROR_NOT_SUPPORTED), 0};
    }
    case port::kNewScreenBuffer:  // one screen: the terminal's
      return Reply{Fail(ERROR_NOT_SUPPORTED), 0};
    default: return Reply{Fail(ERROR_NOT_SUPPORTED), 0};
  }
  return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
}

}  // namespace wce
