/*
 * Finds names, their declared types and the program's name in Object Pascal source by matching
 * short runs of tokens, without a full parse. One scanner strips comments and blanks and hands
 * each token to a callback, and the source readers differ only in the pattern they look for.
 * Pascal ignores case, so map keys are upper case, while spellings are kept as values where they
 * matter. Scopes are not tracked: when a name is declared twice, the first one found stays. The
 * declarations map is built first, then an expression is looked up in it by its last name.
 */
#include <Debugger/PascalSource.h>

#include <vector>

namespace Debugger {

// Changes ASCII letters only, independent of the locale; other bytes, such as those of UTF-8 text,
// pass through unchanged.
std::string UpperCaseIdentifier(std::string_view Name) {
    std::string R(Name);
    for (char& C : R)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return R;
}

std::string LowerCaseIdentifier(std::string_view Name) {
    std::string R(Name);
    for (char& C : R)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return R;
}

namespace {

// Object Pascal source as words (spelt as written), quoted texts (as one "'") and single
// punctuation characters; comments of the three kinds and blanks left out.
template <class TVisit> void ForEachSourceToken(std::string_view Source, TVisit Visit) {
    for (std::size_t I = 0; I < Source.size();) {
        char C = Source[I];
        if (C == '\'') {
            // A doubled quote needs no special case: 'it''s' comes out as two quoted texts in a
            // row. An unterminated text runs to the end of the source.
            std::size_t End = Source.find('\'', I + 1);
            I = End == std::string_view::npos ? Source.size() : End + 1;
            // This view points at a literal, not into Source, so callers that compute a token's
            // position must filter it out.
            Visit(std::string_view("'"));
        } else if (C == '{') {
            std::size_t End = Source.find('}', I + 1);
            I = End == std::string_view::npos ? Source.size() : End + 1;
        } else if (C == '(' && I + 1 < Source.size() && Source[I + 1] == '*') {
            // The search starts after the star, so that "(*)" does not close itself.
            std::size_t End = Source.find("*)", I + 2);
            I = End == std::string_view::npos ? Source.size() : End + 2;
        } else if (C == '/' && I + 1 < Source.size() && Source[I + 1] == '/') {
            std::size_t End = Source.find('\n', I);
            I = End == std::string_view::npos ? Source.size() : End;
        } else if (IsIdentifierStart(C)) {
            std::size_t Start = I;
            while (I < Source.size() && IsIdentifierChar(Source[I]))
                ++I;
            Visit(Source.substr(Start, I - Start));
        } else if (C == ' ' || C == '\t' || C == '\r' || C == '\n') {
            ++I;
        } else {
            Visit(Source.substr(I, 1));
            ++I;
        }
    }
}

} // namespace

std::map<std::string, std::string> SourceIdentifiers(std::string_view Source) {
    std::map<std::string, std::string> R;
    ForEachSourceToken(Source, [&](std::string_view Token) {
        // A token holds at least one character, so Token[0] is valid here.
        if (IsIdentifierStart(Token[0]))
            R.emplace(UpperCaseIdentifier(Token), std::string(Token));
    });
    return R;
}

std::map<std::string, std::string> SourceDeclarations(std::string_view Source) {
    std::vector<std::string> Tokens;
    ForEachSourceToken(
        Source, [&](std::string_view Token) { Tokens.push_back(UpperCaseIdentifier(Token)); });
    // The colon of an assignment is followed by "=", which is no name, so "X := Y" is not taken
    // for a declaration.
    auto IsName = [](const std::string& T) { return !T.empty() && IsIdentifierStart(T[0]); };
    std::map<std::string, std::string> Declared, Aliases;
    for (std::size_t I = 0; I < Tokens.size(); ++I) {
        // NAME {, NAME} : TYPE followed by ; = ) or END
        if (Tokens[I] == ":" && I + 1 < Tokens.size() && IsName(Tokens[I + 1]) && I > 0 &&
            IsName(Tokens[I - 1])) {
            // Only the first word of the type is kept: "A: array[0..3] of Byte" gives ARRAY.
            const std::string& Type = Tokens[I + 1];
            // Walks back over the names that share the type. For "A, B: Integer" the colon is
            // token 3: K = 3 declares B, the comma at token 1 leads to K = 1, which declares A.
            // The check for K < 2 stops there, before the unsigned index could wrap.
            for (std::size_t K = I; K >= 1 && IsName(Tokens[K - 1]); K -= 2) {
                Declared.emplace(Tokens[K - 1], Type);
                if (K < 2 || Tokens[K - 2] != ",")
                    break;
            }
        } else if (Tokens[I] == "=" && I > 0 && IsName(Tokens[I - 1]) && I + 2 < Tokens.size() &&
                   IsName(Tokens[I + 1]) && Tokens[I + 2] == ";") {
            Aliases.emplace(Tokens[I - 1], Tokens[I + 1]);
        }
    }
    // Runs after the whole scan, so an alias may stand after its use. With "TA = TB; TB =
    // Integer;" a variable of type TA ends as INTEGER. The limit of 8 steps ends a circular chain.
    for (auto& [Name, Type] : Declared)
        for (int Depth = 0; Depth < 8; ++Depth) {
            auto It = Aliases.find(Type);
            if (It == Aliases.end() || It->second == Type)
                break;
            Type = It->second;
        }
    return Declared;
}

std::map<std::string, std::string> SourceDeclaredSpellings(std::string_view Source) {
    // Words and punctuation only: they are views into Source, which gives each one's
    // place; a quoted text (never in a type) is not.
    std::vector<std::string_view> Tokens;
    ForEachSourceToken(Source, [&](std::string_view Token) {
        if (Token.data() >= Source.data() && Token.data() < Source.data() + Source.size())
            Tokens.push_back(Token);
    });
    auto IsName = [](std::string_view T) { return !T.empty() && IsIdentifierStart(T[0]); };
    std::map<std::string, std::string> R;
    // These bounds keep both neighbours, I - 1 and I + 1, inside the list.
    for (std::size_t I = 1; I + 1 < Tokens.size(); ++I) {
        if (Tokens[I] != ":" || !IsName(Tokens[I - 1]) || !IsName(Tokens[I + 1]))
            continue;
        std::string First = UpperCaseIdentifier(Tokens[I + 1]);
        std::size_t Last = I + 1;
        // The body of a structured type has its own semicolons and fields, so only its opening
        // word is spelt.
        if (First != "RECORD" && First != "OBJECT" && First != "CLASS" && First != "PACKED") {
            // To ; = ) or END outside brackets.
            int Depth = 0;
            // Depth lets the brackets of the type itself pass: in "F: function(X: Integer): Byte;"
            // the inner ")" does not end it, while the ")" closing a parameter list, met at depth
            // 0, does.
            for (std::size_t K = I + 1; K < Tokens.size(); ++K) {
                std::string_view T = Tokens[K];
                if (T == "(" || T == "[")
                    ++Depth;
                else if ((T == ")" || T == "]") && Depth > 0)
                    --Depth;
                else if (Depth == 0 &&
                         (T == ";" || T == "=" || T == ")" || UpperCaseIdentifier(T) == "END"))
                    break;
                Last = K;
            }
        }
        // The text is cut from Source rather than joined from tokens, which keeps the spacing as
        // written: "array[0..3]  of Byte" becomes "array[0..3] of Byte". A comment inside the type
        // stays in it.
        std::size_t From = static_cast<std::size_t>(Tokens[I + 1].data() - Source.data());
        std::size_t To =
            static_cast<std::size_t>(Tokens[Last].data() - Source.data()) + Tokens[Last].size();
        std::string Spelling;
        for (char C : Source.substr(From, To - From)) {
            bool Blank = C == ' ' || C == '\t' || C == '\r' || C == '\n';
            if (!Blank)
                Spelling += C;
            else if (!Spelling.empty() && Spelling.back() != ' ')
                Spelling += ' ';
        }
        for (std::size_t K = I; K >= 1 && IsName(Tokens[K - 1]); K -= 2) {
            R.emplace(UpperCaseIdentifier(Tokens[K - 1]), Spelling);
            if (K < 2 || Tokens[K - 2] != ",")
                break;
        }
    }
    return R;
}

std::string ProgramName(std::string_view Source) {
    std::vector<std::string_view> First;
    // The callback cannot stop the scan, so later tokens are just ignored. Comments and directives
    // in braces before the heading produce no tokens and do not disturb the match.
    ForEachSourceToken(Source, [&](std::string_view Token) {
        if (First.size() < 3)
            First.push_back(Token);
    });
    // PROGRAM NAME ; or PROGRAM NAME (INPUT, OUTPUT);
    if (First.size() < 3 || UpperCaseIdentifier(First[0]) != "PROGRAM" ||
        !IsIdentifierStart(First[1][0]) || (First[2] != ";" && First[2] != "("))
        return {};
    return std::string(First[1]);
}

// Declarations must have upper-case names and types, as SourceDeclarations returns them; an empty
// result means the type is not known.
std::string DeclaredTypeOf(const std::map<std::string, std::string>& Declarations,
                           std::string_view Expression) {
    // Only a plain name or field path: an element's type is not declared by a name.
    if (Expression.empty() || Expression.back() == ']' || Expression.back() == '^')
        return {};
    // Only the last part is looked up: "P^.Next" searches for NEXT, whichever record declares it.
    std::size_t Dot = Expression.find_last_of('.');
    std::string_view Last = Dot == std::string_view::npos ? Expression : Expression.substr(Dot + 1);
    for (char C : Last)
        if (!IsIdentifierChar(C))
            return {};
    // Operators and brackets were turned away above, so "A+B" never gets this far.
    auto It = Declarations.find(UpperCaseIdentifier(Last));
    if (It == Declarations.end())
        return {};
    // The platform's names for the same types.
    const std::string& T = It->second;
    if (T == "STRING")
        return "ANSISTRING";
    if (T == "TDATETIME" || T == "TDATE" || T == "TTIME" || T == "REAL")
        return "DOUBLE";
    return T;
}

} // namespace Debugger
