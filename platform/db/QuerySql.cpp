/*
 * Splits SQL text into tokens, lists the parameters it uses, and rewrites table names into
 * references to attached table files. tokenizeSql walks the text with nextToken, which keeps
 * blanks, comments and quoted text whole, so the text can be rebuilt exactly from the tokens' raw
 * strings. sqlParamUses and rewriteSqlForFolder both work on that one token list. The Rewriter
 * follows parenthesis depth and clause keywords over the significant tokens to find where a table
 * name may stand, and asks the folder whether such a table file exists. finish then joins the
 * tokens again, putting in the replacements and writing every parameter as "?".
 */
#include "platform/db/QuerySql.h"

#include "platform/db/Filter.h"
#include "platform/db/TableFile.h"

#include <QFileInfo>
#include <QSet>

namespace platform::db {

namespace {

// "$" counts as part of a name, so "Price$" is one word.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Length of the quoted text starting at i (quote doubled inside); -1 when it is not closed.
int quotedLength(const QString& s, int i, QChar close) {
    // A doubled closing quote is an escaped quote and is skipped. For 'it''s' starting at 0, the
    // closing quote at index 6 gives the length 7. Brackets have no such escape.
    for (int j = i + 1; j < s.size(); ++j) {
        if (s[j] != close)
            continue;
        if (close != u']' && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j - i + 1;
    }
    return -1;
}

// The first character is a digit or a dot. Letters are taken too, so "0x1F" and "12abc" stay one
// token. A sign is taken only right after e or E and before a digit: "1e-5" has length 4, while
// "1-5" stops at the "-".
int numberLength(const QString& s, int i) {
    int j = i;
    while (j < s.size()) {
        const QChar c = s[j];
        if (c.isLetterOrNumber() || c == u'.' || c == u'_')
            ++j;
        else if ((c == u'+' || c == u'-') && (s[j - 1] == u'e' || s[j - 1] == u'E') && j + 1 < s.size() &&
                 s[j + 1].isDigit())
            ++j;
        else
            break;
    }
    return j - i;
}

SqlToken quotedToken(const QString& s, int i) {
    const QChar open = s[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    const int n = quotedLength(s, i, close);
    if (n < 0)
        throw EQueryError(
            QStringLiteral("The SQL text has an unterminated %1 at position %2. Close it: %3")
                .arg(open == u'\'' ? QStringLiteral("string literal") : QStringLiteral("quoted name"))
                .arg(i + 1)
                .arg(s.left(200)));
    SqlToken t;
    t.kind = open == u'\'' ? SqlToken::String : SqlToken::QuotedName;
    t.raw = s.mid(i, n);
    t.name = t.raw.mid(1, n - 2);
    // Undoes the doubling in the name: 'it''s' gives it's. A bracketed name keeps its contents as
    // written.
    if (close != u']')
        t.name.replace(QString(2, close), QString(close));
    return t;
}

SqlToken nextToken(const QString& s, int i) {
    const QChar c = s[i];
    const QChar d = i + 1 < s.size() ? s[i + 1] : QChar();
    SqlToken t;
    auto take = [&](SqlToken::Kind kind, int n) {
        t.kind = kind;
        t.raw = s.mid(i, n);
        t.name = t.raw;
        return t;
    };
    if (c.isSpace()) {
        int j = i;
        while (j < s.size() && s[j].isSpace())
            ++j;
        return take(SqlToken::Space, j - i);
    }
    // A line comment ends before the newline; an unclosed block comment runs to the end of the
    // text.
    if (c == u'-' && d == u'-') {
        const int end = s.indexOf(u'\n', i);
        return take(SqlToken::Comment, (end < 0 ? int(s.size()) : end) - i);
    }
    if (c == u'/' && d == u'*') {
        const int end = s.indexOf(QStringLiteral("*/"), i + 2);
        return take(SqlToken::Comment, (end < 0 ? int(s.size()) : end + 2) - i);
    }
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[')
        return quotedToken(s, i);
    if (c.isDigit() || (c == u'.' && d.isDigit()))
        return take(SqlToken::Number, numberLength(s, i));
    // "?" followed by a letter is no parameter and becomes Punct. ":", "@" or "$" start a
    // parameter only when a name character other than "$" follows, so "::" stays punctuation.
    // Digits after "?" are taken, so "?1" is a Param named "1".
    if ((c == u'?' && !d.isLetter()) ||
        ((c == u':' || c == u'@' || c == u'$') && isNameChar(d) && d != u'$')) {
        int j = i + 1;
        while (j < s.size() && isNameChar(s[j]))
            ++j;
        take(SqlToken::Param, j - i);
        t.name = t.raw.mid(1);
        return t;
    }
    if (isNameChar(c)) {
        int j = i;
        while (j < s.size() && isNameChar(s[j]))
            ++j;
        return take(SqlToken::Word, j - i);
    }
    // Anything else is a single character, operators of two characters included.
    return take(SqlToken::Punct, 1);
}

bool isWord(const SqlToken& t, const char* word) {
    return t.kind == SqlToken::Word && t.name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isAnyWord(const SqlToken& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (isWord(t, w))
            return true;
    return false;
}

bool isPunct(const SqlToken& t, char c) {
    // Compares the whole raw text with one character, so a multi-character token never matches.
    return t.kind == SqlToken::Punct && t.raw == QChar::fromLatin1(c);
}

bool isName(const SqlToken& t) {
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName;
}

// Indices of the tokens that are not blanks or comments.
QList<int> significant(const QList<SqlToken>& tokens) {
    QList<int> out;
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind != SqlToken::Space && tokens[i].kind != SqlToken::Comment)
            out << i;
    return out;
}

class Rewriter {
public:
    // Keeps references to the tokens and the folder; used only as a temporary inside
    // rewriteSqlForFolder.
    Rewriter(const QList<SqlToken>& tokens, const QString& folder) : tokens_(tokens), folder_(folder) {}

    RewrittenSql run() {
        const QList<int> sig = significant(tokens_);
        replacement_.resize(tokens_.size());
        skip_.fill(false, tokens_.size());
        // A table name is expected after FROM, JOIN, UPDATE, INTO or ALTER TABLE, and after a
        // comma inside a FROM clause at the current depth. fromDepths holds the depths of open
        // FROM clauses, so in "FROM a, (SELECT x FROM b) c" the inner FROM at depth 1 is popped at
        // ")" and the comma rule applies again at depth 0.
        int depth = 0;
        QList<int> fromDepths; // the FROM clauses open at each nesting depth
        bool expectTable = false;
        bool afterInto = false; // INSERT INTO t (columns): the parenthesis is no function call
        for (int k = 0; k < sig.size(); ++k) {
            const SqlToken& t = tokens_[sig[k]];
            if (isPunct(t, '(')) {
                ++depth;
                // An opening parenthesis never starts a table name, so "FROM (SELECT ...)" waits
                // for the inner FROM.
                expectTable = false;
            } else if (isPunct(t, ')')) {
                --depth;
                // Closing a parenthesis ends every FROM clause opened inside it.
                while (!fromDepths.isEmpty() && fromDepths.last() > depth)
                    fromDepths.removeLast();
            } else if (isAnyWord(t, {"FROM", "JOIN", "UPDATE", "INTO"}) ||
                       (isWord(t, "TABLE") && k > 0 && isWord(tokens_[sig[k - 1]], "ALTER"))) {
                expectTable = true;
                // After INTO or ALTER TABLE, a "(" after the name is a column list, not a
                // table-valued function call.
                afterInto = isAnyWord(t, {"INTO", "TABLE"});
                // A FROM at a depth whose FROM is already open is not pushed twice.
                if (isWord(t, "FROM") && (fromDepths.isEmpty() || fromDepths.last() != depth))
                    fromDepths << depth;
            } else if (isAnyWord(t, {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW", "UNION",
                                     "INTERSECT", "EXCEPT", "SET", "VALUES", "RETURNING", "SELECT"})) {
                expectTable = false;
                // A clause keyword ends the FROM clause of its own depth, so commas after it no
                // longer introduce tables.
                if (!fromDepths.isEmpty() && fromDepths.last() == depth)
                    fromDepths.removeLast();
            } else if (isPunct(t, ',') && !fromDepths.isEmpty() && fromDepths.last() == depth) {
                expectTable = true;
                afterInto = false;
            } else if (expectTable &&
                       isAnyWord(t, {"OR", "REPLACE", "ROLLBACK", "ABORT", "FAIL", "IGNORE"})) {
                // UPDATE OR REPLACE t: still waiting for the table
            } else if (expectTable && isName(t)) {
                // Jumps past the tokens the table reference used, so a "." and second name are not
                // looked at again.
                k = tableReference(sig, k, !afterInto);
                expectTable = false;
            } else {
                expectTable = false;
            }
        }
        return finish();
    }

private:
    // The table name starting at sig[k]; returns the last index of sig it used.
    int tableReference(const QList<int>& sig, int k, bool mayBeFunction) {
        const auto at = [&](int n) -> const SqlToken* { return n < sig.size() ? &tokens_[sig[n]] : nullptr; };
        const SqlToken& first = *at(k);
        const SqlToken* dot = at(k + 1);
        const SqlToken* second = at(k + 2);
        // A dotted pair is only replaced when a file named "first.second" exists in the folder;
        // otherwise replace leaves it alone and the pair is still skipped as one reference.
        if (dot && isPunct(*dot, '.') && second && isName(*second)) {
            // MeanData.DB is a file name; main.MeanData is a schema and a table, left alone.
            replace(first.name + u'.' + second->name, sig[k], sig[k + 2]);
            return k + 2;
        }
        if (mayBeFunction && dot && isPunct(*dot, '('))
            return k; // a table-valued function
        replace(first.name, sig[k], sig[k]);
        return k;
    }

    // from and to are indices into all tokens, so any blanks or comments between the parts of
    // "MeanData . DB" are dropped along with the dot and the second name.
    void replace(const QString& name, int from, int to) {
        // Names with a path separator are never replaced, so only files directly in the folder are
        // attached.
        if (name.contains(u'/') || name.contains(u'\\') || !tableFileExists(folder_, name))
            return;
        const QString path = QFileInfo(resolveTablePath(folder_, name)).absoluteFilePath();
        int index = 0;
        // Files are told apart by their absolute path, so "MeanData" and "MeanData.DB" naming one
        // file share one schema. The schema number is the file's index: the first file is vxq0.
        while (index < files_.size() && files_[index].path != path)
            ++index;
        if (index == files_.size())
            files_.append({path, QStringLiteral("vxq%1").arg(index), tableBaseName(path)});
        replacement_[from] = files_[index].schema + u'.' + quoteSqlIdentifier(files_[index].sqlTable);
        for (int i = from + 1; i <= to; ++i)
            skip_[i] = true;
    }

    RewrittenSql finish() {
        RewrittenSql out;
        for (int i = 0; i < tokens_.size(); ++i) {
            if (skip_[i])
                continue;
            if (!replacement_[i].isEmpty())
                out.sql += replacement_[i];
            else if (tokens_[i].kind == SqlToken::Param)
                out.sql += u'?';
            else
                out.sql += tokens_[i].raw;
        }
        out.files = files_;
        return out;
    }

    const QList<SqlToken>& tokens_;
    const QString& folder_;
    QList<QString> replacement_;
    QList<bool> skip_;
    QList<SqlTableFile> files_;
};

} // namespace

// Each token takes at least one character, so the loop always ends; pos is 1-based for messages.
QList<SqlToken> tokenizeSql(const QString& sql) {
    QList<SqlToken> out;
    int i = 0;
    while (i < sql.size()) {
        SqlToken t = nextToken(sql, i);
        t.pos = i + 1;
        i += int(t.raw.size());
        out.append(t);
    }
    return out;
}

// Positional uses are numbered among themselves. "a = ? AND b = :Key AND c = ?" gives ("", 0),
// ("Key", -1), ("", 1).
QList<SqlParamUse> sqlParamUses(const QList<SqlToken>& tokens) {
    QList<SqlParamUse> out;
    int positional = 0;
    for (const SqlToken& t : tokens) {
        if (t.kind != SqlToken::Param)
            continue;
        if (t.raw.startsWith(u'?')) {
            // A "?" with a name after it is a numbered parameter such as "?1".
            if (!t.name.isEmpty())
                throw EQueryError(
                    QStringLiteral("Numbered parameter \"%1\" at position %2: use \"?\" or a named "
                                   "parameter such as \":Key\" instead.")
                        .arg(t.raw)
                        .arg(t.pos));
            out.append({QString(), positional++});
        } else {
            out.append({t.name, -1});
        }
    }
    return out;
}

RewrittenSql rewriteSqlForFolder(const QList<SqlToken>& tokens, const QString& folder) {
    return Rewriter(tokens, folder).run();
}

} // namespace platform::db
