#include "support/unattended_ui.h"

#include <iostream>

#include "support/config.h"
#include "support/log.h"

namespace vz {

void UnattendedUi::showMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    if (!unattended_()) {
        window_.showMessage(caption, text, kind);
        return;
    }
    showMessageFor(caption, text, config::autoZprava(), kind);
}

bool UnattendedUi::askYesNo(const std::string& caption, const std::string& text) {
    if (!unattended_()) return window_.askYesNo(caption, text);
    return askYesNoFor(caption, text, config::autoZprava()).value_or(false);
}

void UnattendedUi::debugLine(const std::string& line) {
    if (unattended_())
        std::cerr << line << std::endl;
    else
        window_.debugLine(line);
}

bool UnattendedUi::showMessageFor(const std::string& caption, const std::string& text, int seconds,
                                  MessageKind kind) {
    log_.line("Zpráva \"" + caption + "\": " + text);
    const bool answered = window_.showMessageFor(caption, text, seconds, kind);
    if (!answered) log_.line("Zprávu nikdo nepotvrdil, po " + std::to_string(seconds) + " s se zavřela sama");
    return answered;
}

std::optional<bool> UnattendedUi::askYesNoFor(const std::string& caption, const std::string& text, int seconds) {
    log_.line("Dotaz \"" + caption + "\": " + text);
    const std::optional<bool> answer = window_.askYesNoFor(caption, text, seconds);
    if (!answer)
        log_.line("Na dotaz nikdo neodpověděl, po " + std::to_string(seconds) + " s se zavřel sám s odpovědí Ne");
    else
        log_.line(*answer ? "Odpověď: Ano" : "Odpověď: Ne");
    return answer;
}

}  // namespace vz
