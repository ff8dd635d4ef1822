// Small helpers shared by the program's windows.
#ifndef PARVEX_TEXT_H
#define PARVEX_TEXT_H

#include <QIcon>
#include <QString>
#include <string>
#include <utility>

#include <ze>

class QFontMetrics;
class QLabel;

// Narrow library strings reach the widgets as UTF-8.
inline QString Utf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

inline QString Utf8(const char *s)
{
    return QString::fromUtf8(s ? s : "");
}

// A key's identity as users read it: prefix, "-", serial number, both unsigned.
QString SerialText(const ZebSerial &id);

// A text as it fits `room` pixels: whole, or elided with the whole text as
// the tool tip.
struct FittedText {
    QString text;
    QString toolTip;
};
FittedText FitText(const QFontMetrics &metrics, const QString &text, int room);

// Shows the text whole when it fits the label; otherwise visibly elided,
// with the whole text as the label's tool tip.
void ShowFitted(QLabel *label, const QString &text);

// The program icon ":/res/Parvex.png" (normal mode, off state).
QIcon ProgramIcon();

// Runs a function when the scope is left, on every way out.
template<class F> class ScopeExit {
public:
    explicit ScopeExit(F f) : fn(std::move(f)) {}
    ~ScopeExit() { fn(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    F fn;
};

#endif
