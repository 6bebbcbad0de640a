// The program on a Windows console window: its text arrives as characters
// (the window shows Chinese whatever its code page), and a program alone on
// its window (started from Explorer) waits for a key before the window
// closes, but never when its output is redirected or a shell shares the
// window. Windows only: a POSIX terminal takes the bytes as they are.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "os.h"
#include "test_support.h"

namespace well {
namespace {

// A fresh console window of this test process, with inheritable handles to
// its input and screen that stay usable after the process leaves it.
class Console {
 public:
  Console() {
    FreeConsole();
    if (!AllocConsole()) throw std::runtime_error("AllocConsole failed");
    in_ = open(L"CONIN$");
    out_ = open(L"CONOUT$");
  }
  ~Console() {
    CloseHandle(in_);
    CloseHandle(out_);
    FreeConsole();
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  HANDLE in() const { return in_; }
  HANDLE out() const { return out_; }

  // The characters on the screen, one line per row, trailing blanks removed.
  std::wstring screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return L"";
    std::wstring text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD n = 0;
      ReadConsoleOutputCharacterW(out_, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &n);
      std::wstring line = row.substr(0, n);
      line.erase(line.find_last_not_of(L' ') + 1);
      text += line + L"\n";
    }
    return text;
  }

  // A key pressed and released in the window.
  bool press_key() const {
    INPUT_RECORD keys[2]{};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = 'X';
      keys[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
    }
    DWORD written = 0;
    return WriteConsoleInputW(in_, keys, 2, &written) && written == 2;
  }

 private:
  static HANDLE open(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the console");
    return h;
  }
  HANDLE in_ = INVALID_HANDLE_VALUE, out_ = INVALID_HANDLE_VALUE;
};

HANDLE inheritable_file(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The driver without arguments in the working directory (no document there:
// a few lines and status 1), suspended, its standard handles as given.
PROCESS_INFORMATION start_driver(HANDLE in, HANDLE out) {
  const std::filesystem::path program = os::from_utf8(test::executable_path("well_structure"));
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &info))
    throw std::runtime_error("cannot start " + test::executable_path("well_structure"));
  return info;
}

// Whether the process ended within a limit far beyond its run (it needs a
// second or two); one still waiting then is ended.
bool ends_by_itself(const PROCESS_INFORMATION& info) {
  if (WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) return true;
  TerminateProcess(info.hProcess, 99);
  WaitForSingleObject(info.hProcess, INFINITE);
  return false;
}

DWORD exit_code(const PROCESS_INFORMATION& info) {
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

// Shared with this process (as with a shell), the window shows the text as
// the characters written, and the program does not wait.
TEST(ConsoleWindow, SharedWindowShowsChineseAndDoesNotWait) {
  test::TempWorkDir dir;
  Console console;
  const PROCESS_INFORMATION info = start_driver(console.in(), console.out());
  ResumeThread(info.hThread);
  const bool ended = ends_by_itself(info);
  EXPECT_TRUE(ended) << "the program waited for a key on a shared window";
  EXPECT_EQ(exit_code(info), 1u);
  const std::wstring screen = console.screen();
  EXPECT_NE(screen.find(L"井身结构图生成主程序\n"), std::wstring::npos) << os::to_utf8(screen);
  EXPECT_NE(screen.find(L"错误: 输入文件 'well_data.json' 不存在\n"), std::wstring::npos) << os::to_utf8(screen);
  EXPECT_NE(screen.find(L"全部选项: well_structure --help\n"), std::wstring::npos) << os::to_utf8(screen);
  EXPECT_EQ(screen.find(L"按任意键退出"), std::wstring::npos) << os::to_utf8(screen);
}

// Alone on a window (this process leaves it before the program starts): the
// program waits for a key after its text, unless its output goes to a file,
// where no one reads a prompt.
TEST(ConsoleWindow, AloneOnItsWindowWaitsForAKeyUnlessRedirected) {
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "output to a file" : "output to the window");
    test::TempWorkDir dir;
    Console console;
    const std::filesystem::path capture = dir.path() / "out.txt";
    HANDLE file = redirected ? inheritable_file(capture) : INVALID_HANDLE_VALUE;
    const PROCESS_INFORMATION info = start_driver(console.in(), redirected ? file : console.out());
    if (redirected) CloseHandle(file);
    FreeConsole();
    ResumeThread(info.hThread);
    if (redirected) {
      EXPECT_TRUE(ends_by_itself(info)) << "the program waited for a key with its output in a file";
      EXPECT_EQ(exit_code(info), 1u);
      const std::string out = test::read_file(capture);
      // UTF-8 bytes, untouched, and no prompt.
      EXPECT_EQ(out.rfind("井身结构图生成主程序\r\n", 0), 0u) << out;
      EXPECT_EQ(out.find("按任意键退出"), std::string::npos) << out;
      continue;
    }
    // The prompt shows and the program waits for it to be answered.
    std::wstring screen;
    for (int i = 0; i < 1200 && WaitForSingleObject(info.hProcess, 100) == WAIT_TIMEOUT; ++i) {
      screen = console.screen();
      if (screen.find(L"按任意键退出…") != std::wstring::npos) break;
    }
    EXPECT_NE(screen.find(L"全部选项: well_structure --help\n\n按任意键退出…"), std::wstring::npos)
        << os::to_utf8(screen);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it did not wait";
    // Keys typed before the program asks do not count: press until it ends.
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
      ASSERT_TRUE(console.press_key());
      ended = WaitForSingleObject(info.hProcess, 200) == WAIT_OBJECT_0;
    }
    EXPECT_TRUE(ended || ends_by_itself(info)) << "a key did not end the program";
    EXPECT_EQ(exit_code(info), 1u);
  }
}

}  // namespace
}  // namespace well
