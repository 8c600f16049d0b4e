/*
 * Every report passes through deliver(). An installed hook takes reports of all kinds, and nothing
 * else sees them. Without one, a sound goes to TON, while errors and passing texts go to standard
 * error when that is on, then to the installed display. Each setting lives in a function-local
 * static made on first use. Each setter returns the value it replaced, which is how ReportRecorder
 * puts the previous hook back.
 */
#include "engine/report.h"

#include <cstdio>

#include "functions/sounds.h"
#include "platform/runtime/strings.h"

namespace engine {

namespace {

ReportHook& hook() {
    static ReportHook h;
    return h;
}

ReportDisplay& display() {
    static ReportDisplay d = nullptr;
    return d;
}

MessageTexts& texts() {
    static MessageTexts t;
    return t;
}

bool& toStderr() {
    static bool on = false;
    return on;
}

// A hook ends delivery at once, even for sounds: standard error and the display are both skipped.
void deliver(ReportKind kind, const std::string& text) {
    if (hook()) {
        hook()(kind, text);
        return;
    }
    if (kind == ReportKind::Sound) {
        TON(rt::Value(text));
        return;
    }
    if (toStderr()) {
        // Only errors get the "error: " prefix; the display still receives the bare text
        // afterwards.
        std::fprintf(stderr, "%s%s\n", kind == ReportKind::Error ? "error: " : "", text.c_str());
        std::fflush(stderr);
    }
    if (display())
        display()(kind, text);
}

}  // namespace

void reportError(const std::string& text) { deliver(ReportKind::Error, text); }
void reportTransient(const std::string& text) { deliver(ReportKind::Transient, text); }
void reportSound(const std::string& alias) { deliver(ReportKind::Sound, alias); }

void reportFailure(const std::string& text) {
    reportError(text);
    reportSound("SystemHand");
}

void reportWarning(const std::string& text) {
    reportError(text);
    reportSound("SystemExclamation");
}

void reportTold(const Told& told, const std::string& lineText, const std::string& recordText,
                const std::string& input) {
    if (told.count == 0) return;
    std::string text = rt::StrTran(told.inRecord ? recordText : lineText, "$1", std::to_string(told.count));
    text = rt::StrTran(text, "$2", std::to_string(told.first));
    reportWarning(rt::StrTran(text, "$3", told.source.empty() ? input : told.source));
}

MessageTexts setMessageTexts(MessageTexts t) {
    MessageTexts old = std::move(texts());
    texts() = std::move(t);
    return old;
}

std::string messageText(int number) {
    return texts() ? texts()(number) : "[" + std::to_string(number) + "]";
}

void setReportToStderr(bool on) { toStderr() = on; }
bool reportToStderr() { return toStderr(); }

ReportDisplay setReportDisplay(ReportDisplay d) {
    ReportDisplay old = display();
    display() = d;
    return old;
}

ReportHook setReportHook(ReportHook h) {
    ReportHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

ReportRecorder::ReportRecorder() {
    // The hook captures this, so the recorder must stay where it is while it lives; the destructor
    // reinstalls previous_.
    previous_ = setReportHook([this](ReportKind kind, const std::string& text) { entries.push_back({kind, text}); });
}

ReportRecorder::~ReportRecorder() { setReportHook(std::move(previous_)); }

std::vector<std::string> ReportRecorder::of(ReportKind kind) const {
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (e.kind == kind)
            out.push_back(e.text);
    return out;
}

std::string ReportRecorder::lastError() const {
    // Walks backwards, so the most recent error is returned.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->kind == ReportKind::Error)
            return it->text;
    return {};
}

}  // namespace engine
