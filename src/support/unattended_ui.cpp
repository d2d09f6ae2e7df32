/*
 * Wraps another `Ui` and logs every box and question before it is shown. While `unattended_`
 * holds, the plain boxes switch to their timed forms with `settings_.autoZprava` seconds. A timed
 * form either answers at once, when `whyAnsweredAtOnce` gives a reason, or shows the window's
 * timed box and logs how it ended.
 */
#include "support/unattended_ui.h"

#include "support/log.h"
#include "support/settings.h"

namespace vz {

void UnattendedUi::showMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    if (unattended_()) {
        showMessageFor(caption, text, settings_.autoZprava, kind);
        return;
    }
    logMessage(caption, text);
    window_.showMessage(caption, text, kind);
}

bool UnattendedUi::askYesNo(const std::string& caption, const std::string& text) {
    // A question that closed itself or was never shown counts as No.
    if (unattended_()) return askYesNoFor(caption, text, settings_.autoZprava).value_or(false);
    logQuestion(caption, text);
    const bool yes = window_.askYesNo(caption, text);
    // The answer is logged only after the window returns, so the log keeps the order question,
    // then answer.
    logAnswer(yes);
    return yes;
}

void UnattendedUi::debugLine(const std::string& line) {
    // Unattended, a line that cannot be logged is not repeated anywhere: the start is refused
    // with the first such failure, told once on standard error.
    if (!unattended_()) window_.debugLine(line);
}

std::string UnattendedUi::whyAnsweredAtOnce(int seconds) const {
    // The screen is checked first, so an unseen screen is the reason logged even when the seconds
    // are 0 as well.
    if (!window_.seenOnScreen()) return "Obrazovku nikdo nevidí";
    // A negative count is also answered at once, and the reason still reads AUTOZPRAVA=0.
    if (seconds <= 0) return "AUTOZPRAVA=0";
    return {};
}

bool UnattendedUi::showMessageFor(const std::string& caption, const std::string& text, int seconds,
                                  MessageKind kind) {
    logMessage(caption, text);
    // The text is logged before this check, so a box answered at once still leaves its text in the
    // log.
    if (const std::string why = whyAnsweredAtOnce(seconds); !why.empty()) {
        log_.line(why + ": zpráva se zavřela hned");
        return false;
    }
    const bool answered = window_.showMessageFor(caption, text, seconds, kind);
    if (!answered) log_.line("Zprávu nikdo nepotvrdil, po " + std::to_string(seconds) + " s se zavřela sama");
    return answered;
}

std::optional<bool> UnattendedUi::askYesNoFor(const std::string& caption, const std::string& text, int seconds) {
    logQuestion(caption, text);
    if (const std::string why = whyAnsweredAtOnce(seconds); !why.empty()) {
        log_.line(why + ": dotaz se zavřel hned s odpovědí Ne");
        return std::nullopt;
    }
    const std::optional<bool> answer = window_.askYesNoFor(caption, text, seconds);
    // No value means the box timed out; an actual answer is logged as Ano or Ne, as in an attended
    // run.
    if (!answer)
        log_.line("Na dotaz nikdo neodpověděl, po " + std::to_string(seconds) + " s se zavřel sám s odpovědí Ne");
    else
        logAnswer(*answer);
    return answer;
}

void UnattendedUi::logMessage(const std::string& caption, const std::string& text) {
    log_.line("Zpráva \"" + caption + "\": " + text);
}

void UnattendedUi::logQuestion(const std::string& caption, const std::string& text) {
    log_.line("Dotaz \"" + caption + "\": " + text);
}

void UnattendedUi::logAnswer(bool yes) { log_.line(yes ? "Odpověď: Ano" : "Odpověď: Ne"); }

}  // namespace vz
