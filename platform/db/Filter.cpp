#include "platform/db/Filter.h"

#include "platform/db/FilterValue.h"

#include <QList>

namespace platform::db {

namespace {

enum class TokKind { Word, Bracketed, DoubleQuoted, SingleQuoted, Op, LParen, RParen, End };

struct Token {
    TokKind kind = TokKind::End;
    QString text; // content without quotes; the operator for Op
    int pos = 0;  // 1-based position in the filter text
};

[[noreturn]] void fail(const QString& filter, int pos, const QString& problem) {
    throw EFilterError(
        QStringLiteral("Invalid filter \"%1\" at position %2: %3. Correct the filter expression.")
            .arg(filter, QString::number(pos), problem));
}

bool isWordBreak(QChar c) {
    return c.isSpace() || c == u'=' || c == u'<' || c == u'>' || c == u'(' || c == u')' || c == u'\'' ||
           c == u'"' || c == u'[' || c == u']';
}

QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i + 1;
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? TokKind::LParen : TokKind::RParen;
            t.text = c;
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            t.kind = TokKind::Op;
            t.text = c;
            ++i;
            if (i < n && c != u'=' && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                t.text += s[i];
                ++i;
            }
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            // Quotes are doubled inside quoted texts; brackets cannot nest.
            const QChar close = c == u'[' ? QChar(u']') : c;
            t.kind = c == u'\''  ? TokKind::SingleQuoted
                     : c == u'"' ? TokKind::DoubleQuoted
                                 : TokKind::Bracketed;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == close) {
                    if (close != u']' && i + 1 < n && s[i + 1] == close) {
                        t.text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s[i++];
            }
            if (!closed)
                fail(s, t.pos, QStringLiteral("missing closing %1").arg(close));
        } else if (c == u']') {
            fail(s, t.pos, QStringLiteral("unexpected \"]\""));
        } else {
            t.kind = TokKind::Word;
            while (i < n && !isWordBreak(s[i]))
                t.text += s[i++];
        }
        out.append(t);
    }
    Token end;
    end.pos = n + 1;
    out.append(end);
    return out;
}

bool isKeyword(const Token& t, const char* word) {
    return t.kind == TokKind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

class Parser {
public:
    Parser(const QString& text, const FilterColumnResolver& resolver)
        : text_(text), resolver_(resolver), tokens_(tokenize(text)) {}

    CompiledFilter run() {
        CompiledFilter out;
        if (peek().kind == TokKind::End)
            return out;
        out.whereSql = orExpr();
        if (peek().kind != TokKind::End)
            fail(text_, peek().pos, QStringLiteral("unexpected \"%1\"").arg(peek().text));
        out.params = params_;
        return out;
    }

private:
    const Token& peek() const { return tokens_[at_]; }
    Token take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }

    QString orExpr() { return chain(&Parser::andExpr, "or"); }
    QString andExpr() { return chain(&Parser::notExpr, "and"); }

    // operand (word operand)*, left to right
    QString chain(QString (Parser::*operand)(), const char* word) {
        QString sql = (this->*operand)();
        while (isKeyword(peek(), word)) {
            take();
            sql = QStringLiteral("(%1 %2 %3)")
                      .arg(sql, QString::fromLatin1(word).toUpper(), (this->*operand)());
        }
        return sql;
    }

    QString notExpr() {
        if (isKeyword(peek(), "not")) {
            take();
            return QStringLiteral("(NOT %1)").arg(notExpr());
        }
        if (peek().kind == TokKind::LParen) {
            const Token open = take();
            QString sql = orExpr();
            if (peek().kind != TokKind::RParen)
                fail(text_, peek().pos,
                     QStringLiteral("missing \")\" for the \"(\" at position %1").arg(open.pos));
            take();
            return sql;
        }
        return comparison();
    }

    QString comparison() {
        const Token field = take();
        if (field.kind != TokKind::Word && field.kind != TokKind::Bracketed &&
            field.kind != TokKind::DoubleQuoted)
            fail(text_, field.pos,
                 field.kind == TokKind::End
                     ? QStringLiteral("a field name is missing at the end")
                     : QStringLiteral("a field name was expected, not \"%1\"").arg(field.text));
        const std::optional<FilterColumn> column = resolver_ ? resolver_(field.text) : std::nullopt;
        if (!column)
            fail(text_, field.pos, QStringLiteral("unknown field \"%1\"").arg(field.text));
        const Token op = take();
        if (op.kind != TokKind::Op)
            fail(text_, op.pos,
                 QStringLiteral("a comparison (=, <>, <, >, <=, >=) was expected after \"%1\"")
                     .arg(field.text));
        const Token value = take();
        FilterValue v;
        switch (value.kind) {
        case TokKind::SingleQuoted:
        case TokKind::DoubleQuoted:
            v = FilterValue{value.text, true};
            break;
        case TokKind::Word:
            v = FilterValue{value.text, false};
            break;
        default:
            fail(text_, value.pos,
                 QStringLiteral("a value was expected after \"%1 %2\"").arg(field.text, op.text));
        }
        try {
            return compileComparison(*column, op.text, v, params_);
        } catch (const EFilterError& e) {
            fail(text_, value.pos, QStringLiteral("field \"%1\": %2").arg(field.text, e.message()));
        }
    }

    const QString& text_;
    const FilterColumnResolver& resolver_;
    QList<Token> tokens_;
    qsizetype at_ = 0;
    QVariantList params_;
};

} // namespace

CompiledFilter compileFilter(const QString& text, const FilterColumnResolver& resolver) {
    return Parser(text, resolver).run();
}

FilterColumnResolver filterResolverFor(const TableDef& table) {
    return [&table](const QString& fieldName) -> std::optional<FilterColumn> {
        const FieldDef* f = table.field(fieldName);
        if (!f || !f->isStored())
            return std::nullopt;
        return FilterColumn{f->name, f->kind};
    };
}

QString quoteSqlIdentifier(const QString& name) {
    QString out = name;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

} // namespace platform::db
