#pragma once

#include <QValidator>

namespace lumora {

// The store form's length formatter: a text up to the limit (20 characters) is shown and taken
// whole; a longer one is shown cut to the limit, and a longer typed or pasted text is refused
// with its first limit characters offered instead.
class SroteFormatter : public QValidator {
    Q_OBJECT
public:
    explicit SroteFormatter(QObject* parent = nullptr, int limit = 20);

    int limit() const { return limit_; }
    QString stringForObjectValue(const QString& value) const;
    // True when the text is taken unchanged; otherwise false with the offered text.
    bool isPartialStringValid(const QString& text, QString* proposed) const;

    State validate(QString& input, int& pos) const override;

private:
    int limit_;
};

} // namespace lumora
