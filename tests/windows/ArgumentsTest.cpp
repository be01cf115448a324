// Command-line file names with any letter: the program takes its arguments
// from the wide command line, as UTF-8, not from the ANSI argv.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/FileIO.h"

namespace kx {
namespace {

// Starts this program with `arguments` (a wide command-line tail) in echo
// mode; what it read, one argument a line.
std::string EchoedArguments(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_GT(n, 0u);
  const std::filesystem::path out = std::filesystem::current_path() / L"echoed-arguments.txt";
  std::filesystem::remove(out);
  const std::u8string out8 = out.u8string();
  std::wstring command =
      L"\"" + std::wstring(self, n) + L"\" --echo-arguments \"" + out.wstring() + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
    return {};
  }
  ::WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  EXPECT_EQ(code, 0u);
  const Result<std::string> text = ReadWholeFile(std::string(out8.begin(), out8.end()));
  return text ? *text : "<no file: " + text.error() + ">";
}

TEST(Arguments, NamesOutsideTheAnsiCodePageArriveAsUtf8) {
  // J\u00fcrgen/R\u00f6hre.csv, a Greek and a Chinese name, one with a blank.
  const std::string got = EchoedArguments(
      L"J\u00fcrgen/R\u00f6hre.csv \u03a4\u03c1\u03af\u03bf\u03b4\u03bf\u03c2.kxd \"\u6d4b\u91cf "
      L"\u6587\u4ef6.csv\" "
      L"--port=sim");
  EXPECT_EQ(got,
            "J\xc3\xbcrgen/R\xc3\xb6hre.csv\n"
            "\xce\xa4\xcf\x81\xce\xaf\xce\xbf\xce\xb4\xce\xbf\xcf\x82.kxd\n"
            "\xe6\xb5\x8b\xe9\x87\x8f \xe6\x96\x87\xe4\xbb\xb6.csv\n"
            "--port=sim\n");
}

TEST(Arguments, MadeUpArgvIsTakenAsItIs) {
  // Not this program's command line (another count): argv itself.
  char a0[] = "kathrix";
  char a1[] = "measure";
  char* argv[] = {a0, a1, nullptr};
  EXPECT_EQ(Utf8Arguments(2, argv), (std::vector<std::string>{"kathrix", "measure"}));
}

}  // namespace
}  // namespace kx
