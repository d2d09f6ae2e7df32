// Splitting and marker substitution of the script runner on a generated 200 MB procedure script,
// against `wc -l` reading the same file in the same run. Prints both throughputs and the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/script_batches.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Procedures of 20 to 60 lines, CR LF breaks, GO between them; some batches use markers, many
// hold a "%" of a LIKE pattern (which makes the substitution look closer).
std::string generateScript(std::size_t bytes) {
    std::string script;
    script.reserve(bytes + 4096);
    unsigned seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int proc = 0; script.size() < bytes; ++proc) {
        script += "CREATE PROCEDURE dbo.IP_Procedura" + std::to_string(proc) + " @id int, @nazev nvarchar(100)\r\n";
        script += "AS\r\nBEGIN\r\n  SET NOCOUNT ON\r\n";
        const unsigned lines = 20 + next() % 40;
        for (unsigned i = 0; i < lines; ++i) {
            switch (next() % 8) {
                case 0: script += "  SELECT c.ID, c.NAZEV FROM C0000 c WHERE c.NAZEV LIKE '%' + @nazev + '%'\r\n"; break;
                case 1: script += "\r\n"; break;
                case 2: script += "    UPDATE T20KFH SET STAV = 1, ZMENENO = getdate() WHERE ID = @id AND STAV = 0\r\n"; break;
                case 3: script += "  -- go through the rows of the day\r\n"; break;
                default: script += "  INSERT INTO #tmp (ID, HODNOTA) SELECT ID, HODNOTA * 2 FROM C09180 WHERE ID > @id\r\n";
            }
        }
        if (proc % 50 == 0) script += "  SELECT * FROM /*%ZDATA_INSTAL%*/REI_TABULKY WHERE name = '%$Jmeno%'\r\n";
        script += "END\r\nGO\r\n";
    }
    return script;
}

struct SplitFigures {
    std::size_t lines = 0;
    std::size_t batches = 0;
};

// What the script runner does before it hands a batch over: count the lines (for the progress
// share), walk them, gather each batch and replace its markers.
SplitFigures splitAndSubstitute(std::string_view script) {
    const vz::MarkerValues markers{"ZDATA_INSTALC", "sa", "heslo", "SRV"};
    SplitFigures figures;
    figures.lines = vz::countScriptLines(script);
    vz::ScriptReader reader(script);
    while (reader.readLine()) {
        if (!reader.batchClosed()) continue;
        vz::replaceMarkers(reader.batch(), markers);
        ++figures.batches;
    }
    return figures;
}

}  // namespace

int main() {
    constexpr std::size_t kSize = 200u * 1024 * 1024;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vz_parser_throughput_" + std::to_string(Clock::now().time_since_epoch().count()) + ".sql");

    const std::string script = generateScript(kSize);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(script.data(), static_cast<std::streamsize>(script.size()));
    }
    const double megabytes = static_cast<double>(script.size()) / (1024.0 * 1024.0);
    const std::string wc = "wc -l " + file.string() + " > /dev/null";

    // Best of three for both, after one warm-up read of the file.
    if (std::system(wc.c_str()) != 0) std::cerr << "wc -l failed" << std::endl;
    double wcBest = 1e9, splitBest = 1e9, readSplitBest = 1e9;
    SplitFigures figures;
    std::string text(std::filesystem::file_size(file), '\0');
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        if (std::system(wc.c_str()) != 0) std::cerr << "wc -l failed" << std::endl;
        wcBest = std::min(wcBest, secondsSince(start));

        start = Clock::now();
        figures = splitAndSubstitute(script);
        splitBest = std::min(splitBest, secondsSince(start));

        start = Clock::now();
        std::ifstream in(file, std::ios::binary);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        splitAndSubstitute(text);
        readSplitBest = std::min(readSplitBest, secondsSince(start));
    }
    std::filesystem::remove(file);

    std::printf("script: %.1f MB, %zu lines, %zu batches\n", megabytes, figures.lines, figures.batches);
    std::printf("wc -l:                          %8.1f MB/s (%.3f s, includes process start)\n", megabytes / wcBest,
                wcBest);
    std::printf("parserSQL split + markers:      %8.1f MB/s (%.3f s)\n", megabytes / splitBest, splitBest);
    std::printf("read file + split + markers:    %8.1f MB/s (%.3f s)\n", megabytes / readSplitBest, readSplitBest);
    std::printf("time ratio split / wc -l:       %8.2f (goal: at most 2)\n", splitBest / wcBest);
    std::printf("time ratio read+split / wc -l:  %8.2f\n", readSplitBest / wcBest);
    return 0;
}
