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
    throw EFilterError(QStringLiteral("Invalid filter %1 at position %2: %3. Correct the filter expression.")
                           .arg(filterForMessage(filter), QString::number(pos), problem));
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

// Terms joined by one operator, at most kFlatTerms side by side and longer lists as a tree of such
// groups: neither SQLite's parser stack nor its expression depth (at most 1000) grows with the length of
// the list, and the terms keep their order, so the parameters do too.
constexpr qsizetype kFlatTerms = 64;

QString joinTerms(QStringList terms, const QString& op) {
    const QString glue = u' ' + op + u' ';
    while (terms.size() > kFlatTerms) {
        QStringList groups;
        for (qsizetype i = 0; i < terms.size(); i += kFlatTerms) {
            const QStringList group = terms.mid(i, kFlatTerms);
            groups.append(group.size() == 1 ? group.first() : u'(' + group.join(glue) + u')');
        }
        terms = std::move(groups);
    }
    return u'(' + terms.join(glue) + u')';
}

bool isKeyword(const Token& t, const char* word) {
    return t.kind == TokKind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Comparisons a filter may hold. SQLite takes seconds to plan a statement with some 30,000 of them, and
// the cursor plans several; the system's filters hold a handful.
constexpr int kMaxComparisons = 10000;

// Levels of "(" and "not" a filter may nest. The system's filters use two or three; SQLite's parser has
// room for about thirty levels in the cursor's statements, which add a few of their own and of long
// term lists.
constexpr int kMaxNesting = 20;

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
        QStringList terms{(this->*operand)()};
        while (isKeyword(peek(), word)) {
            take();
            terms.append((this->*operand)());
        }
        return terms.size() == 1 ? terms.first()
                                 : joinTerms(std::move(terms), QString::fromLatin1(word).toUpper());
    }

    // One level of "(" or "not": a level of recursion here and of nesting in the SQL, which SQLite's
    // parser bounds too. Deeper filters are refused before either runs out of stack.
    class Level {
    public:
        Level(Parser& parser, const Token& at) : parser_(parser) {
            if (++parser_.depth_ > kMaxNesting)
                fail(parser_.text_, at.pos,
                     QStringLiteral("parentheses and \"not\" are nested more than %1 deep").arg(kMaxNesting));
        }
        ~Level() { --parser_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& parser_;
    };

    QString notExpr() {
        if (isKeyword(peek(), "not")) {
            const Level level(*this, take());
            return QStringLiteral("(NOT %1)").arg(notExpr());
        }
        if (peek().kind == TokKind::LParen) {
            const Token open = take();
            const Level level(*this, open);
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
        if (++comparisons_ > kMaxComparisons)
            fail(text_, field.pos,
                 QStringLiteral("a filter may hold at most %1 comparisons").arg(kMaxComparisons));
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
    int depth_ = 0;
    int comparisons_ = 0;
    QVariantList params_;
};

} // namespace

CompiledFilter compileFilter(const QString& text, const FilterColumnResolver& resolver) {
    return Parser(text, resolver).run();
}

QString filterForMessage(const QString& text) {
    constexpr qsizetype kShown = 120;
    if (text.size() <= kShown)
        return u'"' + text + u'"';
    return QStringLiteral("\"%1...\" (%2 characters)").arg(text.left(kShown)).arg(text.size());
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
