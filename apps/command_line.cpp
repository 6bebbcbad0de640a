/*
 * Turns the argument list of one of five programs into a CommandLine, or into an exit status once
 * help, the version or an error has been written. One registration routine serves them all: two
 * predicates on the program decide which drawing options exist, and the usage text asks the same
 * predicates, so help and parser have to be changed together. CLI11 fills the CommandLine through
 * references, and its exceptions are reworded in Chinese before they reach the user. Batch inputs
 * and the single document are sorted out only after parsing succeeds.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include "version.h"

namespace well::app {
namespace {

const char* name_of(Program p) {
  switch (p) {
    case Program::DataProcess:
      return "data_process";
    case Program::PrintInf:
      return "print_inf";
    case Program::Location:
      return "location";
    case Program::PlotWell:
      return "plot_well";
    // Program::Driver has no case of its own and gets its name here.
    default:
      return "well_structure";
  }
}

bool shows_plot(Program p) { return p == Program::Driver || p == Program::PlotWell; }
bool draws(Program p) { return shows_plot(p) || p == Program::PrintInf; }

std::string usage(Program p) {
  const std::string name = name_of(p);
  // The driver places the outputs by the document (a document dropped on it
  // in Explorer); a stage on its own works in the folder the stages before it filled.
  const std::string outputs =
      p == Program::Driver ? "输出写入文档旁与它同名的目录（well_data.json 的输出写在它旁边）" : "所有输出写入当前目录";
  std::string text = "用法: " + name + " [选项] [井数据文件]\n" +
                     "  井数据文件             井数据 JSON 文档（默认 well_data.json），" + outputs + "\n" + "选项:\n";
  if (shows_plot(p)) text += "  --no-show              不在屏幕上显示井身结构图（环境变量 WELL_NO_SHOW=1 同样有效）\n";
  if (draws(p)) {
    text += "  --svg                  同时输出 SVG 矢量图\n";
    text += "  --pdf                  同时输出 PDF 矢量图（文字可搜索，按 1:1 比例打印）\n";
  }
  if (shows_plot(p)) {
    text += "  --layout <standard|report>  井身结构图版式：standard（默认）或 report（标题栏、表头、图例、\n";
    text += "                         标注不压线、留白边，PDF 输出为 A4/A3 纸张）\n";
  }
  if (p == Program::Driver) {
    text += "  --strict               设计校核发现“错误”级问题时，运行以失败结束（退出状态 1）\n";
    text += "  --batch <目录|文件...>  批量处理多口井：目录中的每个 *.json 文档各生成一个输出目录\n";
    text += "  --out <目录>           批量处理的输出目录（默认 well_structure_batch）\n";
    text += "  --jobs <N>             批量处理同时运行的井数（默认为 CPU 核数）\n";
    text += "  --force                批量处理时覆盖输出目录中已有的结果\n";
  }
  text += "  -h, --help             显示本帮助\n";
  text += "  --version              显示版本\n";
  text += "示例: " + name + " well_data.json\n";
  if (p == Program::Driver) text += "      " + name + " --batch wells/ --out results/ --pdf\n";
  return text;
}

// CLI11 keeps references to line and positionals and writes to them during parse, so both must
// outlive that call. Collecting positionals in a vector lets extra ones through instead of raising
// ExtrasError.
void add_options(CLI::App& cli, Program p, CommandLine& line, std::vector<std::string>& positionals) {
  cli.add_option("document", positionals);
  if (shows_plot(p)) cli.add_flag("--no-show", line.no_show);
  if (draws(p)) {
    cli.add_flag("--svg", line.svg);
    cli.add_flag("--pdf", line.pdf);
  }
  if (shows_plot(p)) {
    cli.add_option("--layout", line.layout)->check(CLI::IsMember({"standard", "report"}));
  }
  if (p == Program::Driver) {
    cli.add_flag("--strict", line.strict);
    // Its inputs run up to the next option; inputs after the options are
    // the batch's too (`--batch --out o wells`).
    cli.add_option("--batch", line.batch)->expected(0, -1);
    // Stays empty when not given; the default folder name in the usage text is filled in by the
    // driver.
    cli.add_option("--out", line.out_dir);
    // The check runs only on a value the user supplies, so the default 0 (one per core) survives.
    // The limits are repeated in parse_error_text.
    cli.add_option("--jobs", line.jobs)->check(CLI::Range(1, 256));
    cli.add_flag("--force", line.force);
    cli.add_flag("--batch-worker", line.batch_worker);  // not for users: the other end of --batch
  }
}

// CLI11 explains in English ("--jobs: Value abc not in range 1 to 256"); the
// user reads which option is wrong, in Chinese.
std::string option_named_in(const std::string& what) {
  const std::size_t colon = what.find(':');
  // "--jobs: Value abc not in range 1 to 256" gives "--jobs"; text without a leading dash or a
  // colon gives an empty string, and the caller falls back to general wording.
  if (what.rfind("-", 0) != 0 || colon == std::string::npos) return "";
  return what.substr(0, colon);
}

std::string parse_error_text(const CLI::ParseError& e) {
  const std::string option = option_named_in(e.what());
  if (dynamic_cast<const CLI::ValidationError*>(&e) || dynamic_cast<const CLI::ConversionError*>(&e)) {
    if (option == "--jobs") return "--jobs 的值应为 1 到 256 之间的整数";
    if (option == "--layout") return "--layout 的值应为 standard 或 report";
    return option.empty() ? "选项的取值无效" : "选项 " + option + " 的取值无效";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
    return option.empty() ? "选项缺少取值" : "选项 " + option + " 缺少取值";
  return "无法识别的命令行";
}

}  // namespace

Parsed parse_command_line(Program program, const std::vector<std::string>& args, std::ostream& out) {
  CLI::App cli("", name_of(program));
  cli.set_help_flag();  // our own help, in Chinese
  bool help = false, version = false;
  cli.add_flag("-h,--help", help);
  cli.add_flag("--version", version);
  CommandLine line;
  std::vector<std::string> positionals;
  add_options(cli, program, line, positionals);
  // CLI11 takes a vector in reverse order without the program path: {"well_structure", "--jobs",
  // "4"} becomes {"4", "--jobs"}. With no arguments at all nothing is cut off, which keeps the
  // range valid.
  std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
  try {
    cli.parse(reversed);
  } catch (const CLI::ExtrasError& e) {
    // ExtrasError derives from ParseError, so its handler has to come first. The leftover
    // arguments follow the first ": " in its message.
    const std::string what = e.what();
    out << "错误: 未知的选项或参数: " << what.substr(what.find(": ") + 2) << "\n" << usage(program);
    return {std::nullopt, 1};
  } catch (const CLI::ParseError& e) {
    out << "错误: 命令行参数无效: " << parse_error_text(e) << "\n" << usage(program);
    return {std::nullopt, 1};
  }
  // Help is an ordinary flag here, so it counts only after a successful parse: --help beside an
  // unknown option still ends with status 1.
  if (help) {
    out << usage(program);
    return {std::nullopt, 0};
  }
  if (version) {
    out << name_of(program) << " " << kVersion << "\n";
    return {std::nullopt, 0};
  }
  // The program test must stay in front: count() throws for an option that was never registered,
  // and only the driver registers --batch.
  if (program == Program::Driver && cli.count("--batch") > 0) {
    line.batch.insert(line.batch.end(), positionals.begin(), positionals.end());
    // A bare --batch gives one empty value.
    std::erase(line.batch, std::string());
    if (line.batch.empty()) {
      out << "错误: 命令行参数无效: --batch 缺少要处理的目录或文档\n" << usage(program);
      return {std::nullopt, 1};
    }
    return {line, 0};
  }
  if (!positionals.empty()) {
    line.document = positionals.front();
    line.document_given = true;
  }
  return {line, 0};
}

}  // namespace well::app
