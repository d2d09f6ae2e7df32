#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VZ_SCRIPT_SSE2 1
#endif

namespace vz {

// Scripts are in the batch format of the server tools: statements separated by lines that hold
// only GO. Procedure scripts run to hundreds of megabytes, so the text is walked in place, line
// by line, and each batch is gathered into one reused buffer.

// Number of lines of a script: breaks are CR LF, LF or CR; a break at the very end opens no
// further line.
std::size_t countScriptLines(std::string_view script);

// How often a GO line runs the batch before it: 1 for "GO", n for "GO n" (n a positive whole
// number); a comment after two dashes may follow ("GO -- end", "GO 2 -- twice"), and blanks and
// control characters around it are ignored, the letters in any case. 0 for every other line:
// "GO;", "GOTO x", "GO 0", "GO x", "-- GO" (learn.microsoft.com: SQL Server Utilities Statements -
// GO: "GO [count]", a positive integer; a Transact-SQL statement cannot share the line, comments
// can; no semicolon after GO).
std::size_t goLineCount(std::string_view line);

// Follows a script line by line as the server reads its text, so that the reader knows where
// a line begins: in code, or inside a string literal, a quoted name or a block comment (block
// comments nest, as the server nests them: learn.microsoft.com, Slash Star (Block Comment)
// (Transact-SQL)). A GO line counts only where a line begins in code.
class ScriptLexer {
public:
    // Moves past one line, without its line break: a line comment ends with the line.
    void follow(std::string_view line);
    bool inCode() const { return place_ == Place::Code; }

private:
    enum class Place : unsigned char { Code, Literal, BracketName, QuotedName, BlockComment };
    Place place_ = Place::Code;
    std::size_t depth_ = 0;   // of nested block comments
};

// Reads a script line by line and gathers its batches: the lines between GO lines, each followed
// by CR LF. An empty line is left out, except inside a literal, a quoted name or a comment, where it
// is part of the text (a line of blanks is not empty). A GO line closes the batch gathered so far
// when there is one; after the last line, batch() holds the trailing batch (no closing GO).
class ScriptReader {
public:
    explicit ScriptReader(std::string_view script)
        : p_(script.data()), end_(script.data() + script.size()), block_(script.data()) {
        loadBlock();
    }

    // Reads the next line; false when the script has no more lines.
    bool readLine() {
        if (closed_) {
            batch_.clear();
            closed_ = false;
        }
        if (p_ == end_) return false;
        const char* lineEnd = nextBreak();
        const std::size_t length = static_cast<std::size_t>(lineEnd - p_);
        const std::string_view line(p_, length);
        const bool crLf = end_ - lineEnd >= 2 && lineEnd[0] == '\r' && lineEnd[1] == '\n';
        ++lines_;
        const std::size_t count = lexer_.inCode() ? goLineCount(line) : 0;
        if (count > 0) {
            closed_ = !batch_.empty();
            repeat_ = count;
        } else {
            if (length != 0 || !lexer_.inCode()) {
                if (crLf) {
                    batch_.append(p_, length + 2);   // the line with its own CR LF
                } else {
                    batch_.append(line);
                    batch_.append("\r\n", 2);
                }
            }
            lexer_.follow(line);
        }
        p_ = lineEnd;
        if (p_ < end_ && *p_ == '\r') ++p_;
        if (p_ < end_ && *p_ == '\n') ++p_;
        return true;
    }

    // The line just read was a GO line that closed a non-empty batch, now in batch().
    bool batchClosed() const { return closed_; }
    // How often the closed batch runs ("GO n").
    std::size_t repeat() const { return repeat_; }
    // Index, from 0, of the line just read.
    std::size_t lineIndex() const { return lines_ - 1; }
    std::string& batch() { return batch_; }

private:
    static constexpr std::ptrdiff_t kBlock = 64;

    // Marks the CR and LF characters of the 64-byte block at block_, one bit each.
    void loadBlock() {
        mask_ = 0;
        if (end_ - block_ >= kBlock) {
#ifdef VZ_SCRIPT_SSE2
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i lf = _mm_set1_epi8('\n');
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + 16 * i));
                const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
                mask_ |= bits << (16 * i);
            }
            return;
#endif
        }
        const std::ptrdiff_t n = std::min(kBlock, end_ - block_);
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (block_[i] == '\r' || block_[i] == '\n') mask_ |= std::uint64_t{1} << i;
    }

    // First CR or LF at or after p_; end_ when there is none.
    const char* nextBreak() {
        for (;;) {
            // A line may begin in an earlier block than the one being scanned.
            const std::ptrdiff_t offset = std::max<std::ptrdiff_t>(p_ - block_, 0);
            if (offset < kBlock) {
                const std::uint64_t ahead = mask_ & (~std::uint64_t{0} << offset);
                if (ahead != 0) return block_ + std::countr_zero(ahead);
            }
            if (end_ - block_ <= kBlock) return end_;
            block_ += kBlock;
            loadBlock();
        }
    }

    const char* p_;
    const char* end_;
    const char* block_;          // start of the block that mask_ describes
    std::uint64_t mask_ = 0;
    std::size_t lines_ = 0;
    bool closed_ = false;
    std::size_t repeat_ = 1;
    ScriptLexer lexer_;
    std::string batch_;
};

// True when the text is empty once blanks and control characters are trimmed away.
bool isBlank(std::string_view text);

// ASCII case-insensitive search.
bool containsIgnoringCase(std::string_view text, std::string_view pattern);

// What the markers of a batch stand for.
struct MarkerValues {
    std::string installDatabase;   // "/*%ZDATA_INSTAL%*/" becomes this followed by ".."
    std::string login;             // "%$Jmeno%"
    std::string password;          // "%$Heslo%"
    std::string server;            // "%$SQLSERVER%"
};

// Which markers a batch holds, as a set of the flags below.
enum MarkerFound : unsigned {
    kInstalMarkerFound = 1,
    kRMarkerFound = 2,
    kLoginMarkerFound = 4,
    kPasswordMarkerFound = 8,
    kServerMarkerFound = 16,
};
unsigned findMarkers(std::string_view batch);

// The markers of a batch replaced, in their fixed order, each on the result of the previous:
// the install database and "/*%R_%*/" exactly, the login data and the server in any letter case.
// A batch without a marker is left untouched (and costs one quick pass).
void replaceMarkers(std::string& batch, const MarkerValues& values);

}  // namespace vz
