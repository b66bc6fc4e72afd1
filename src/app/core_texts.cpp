#include "app/core_texts.h"

#include <QCoreApplication>
#include <QList>
#include <QRegularExpression>
#include <utility>

#include "app/text_convert.h"

namespace cw::app {
namespace {

// The core's texts with their variable parts as %1, %2, ...: the source texts for translators.
constexpr const char* kPatterns[] = {
    QT_TRANSLATE_NOOP("cw::core", "Finished.    "),
    QT_TRANSLATE_NOOP("cw::core", "Stopped."),
    QT_TRANSLATE_NOOP("cw::core", "Processing %1    "),
    QT_TRANSLATE_NOOP("cw::core", "Unpacking rom.. %1    "),
    QT_TRANSLATE_NOOP("cw::core", "Verifying %1    "),
    QT_TRANSLATE_NOOP("cw::core", "Scanning %1 files..    "),
    QT_TRANSLATE_NOOP("cw::core", "Scanning files.. %1/%2: %3    "),
    QT_TRANSLATE_NOOP("cw::core", "%1 roms in the list.    "),
    QT_TRANSLATE_NOOP("cw::core", "Output folder: [Use Original rom folder]"),
    QT_TRANSLATE_NOOP("cw::core", "Output folder: [Not Set]"),
    QT_TRANSLATE_NOOP("cw::core", "Output folder: %1"),
    QT_TRANSLATE_NOOP("cw::core", "Folder doesn't exist"),
    QT_TRANSLATE_NOOP("cw::core", "Only uncompressed NDS roms supported"),
    QT_TRANSLATE_NOOP("cw::core", "No roms selected."),
    QT_TRANSLATE_NOOP("cw::core", "WARNING: POSSIBLE BRICKER DETECTED!!! CHECK LOG! (%1)"),
};

struct Pattern {
  const char* source;
  QRegularExpression match;
};

QList<Pattern> Compile() {
  QList<Pattern> compiled;
  static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
  for (const char* source : kPatterns) {
    const QString text = QString::fromLatin1(source);
    QString expression;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at));
      expression += QStringLiteral("(.*)");
      at = m.capturedEnd();
    }
    expression += QRegularExpression::escape(text.mid(at));
    compiled.append({source, QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                                QRegularExpression::DotMatchesEverythingOption)});
  }
  return compiled;
}

}  // namespace

QString CoreText(const std::string& text) {
  static const QList<Pattern> patterns = Compile();
  const QString shown = ToQt(text);
  for (const Pattern& p : patterns) {
    const QRegularExpressionMatch m = p.match.match(shown);
    if (!m.hasMatch()) continue;
    // One pass, so that a "%2" inside a file name is not taken for a placeholder.
    const QString translated = QCoreApplication::translate("cw::core", p.source);
    QString out;
    for (qsizetype i = 0; i < translated.size(); ++i) {
      const int n = i + 1 < translated.size() ? translated[i + 1].digitValue() : -1;
      if (translated[i] == QLatin1Char('%') && n >= 1 && n <= m.lastCapturedIndex()) {
        out += m.captured(n);
        ++i;
      } else {
        out += translated[i];
      }
    }
    return out;
  }
  return shown;
}

}  // namespace cw::app
