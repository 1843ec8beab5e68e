// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed table of web search services and the building of a search URL from selected text.
// No widget here: the commands that use it live in webcommands.h.

#include <QByteArray>
#include <QByteArrayView>
#include <array>

namespace qn
{

class TPzConv;

enum class QueryEncoding {
    Raw,         // the selected code page 932 bytes, nothing escaped
    Utf8Escaped, // UTF-8, through EscapeQuery
    EucJpEscaped // EUC-JP, through EscapeQuery
};

// The services the table's rows send their URLs to; several rows share one.
enum class Endpoint {
    GoogleWeb,
    GoogleImages,
    YahooJapanWeb,
    GooWeb,
    InfoseekWeb,
    FreshEye,
    Excite,
    MetaSearch,
    GooDictionary,
    InfoseekKatakana,
    InfoseekKanji,
    EWords,
    NiftyTranslation,
    MapFan,
    GoogleNews,
    YahooJapanNews,
    InfoseekNews,
    Amazon,
    Aucfan,
    InternetArchive,
    YahooJapanWeather,
    YahooJapanStocks,
    Vector,
    MadoNoMori,
    ExtensionDatabase,
    HtmlLint,
    WikipediaJa,
    HatenaDiary,
    Count
};

// The host of an endpoint; the scheme is always http.
const char* endpointHost(Endpoint e);

struct SearchEngine {
    const char* label; // UTF-8; also the caption of the engine's action
    Endpoint endpoint;
    const char* beforeQuery;
    const char* afterQuery;
    QueryEncoding encoding;
};

inline constexpr int kSearchEngineCount = 39;

// Indexed by the setting SelSearch.
const std::array<SearchEngine, kSearchEngineCount>& searchEngineTable();

// Letters, digits and ! $ ' ( ) * - . @ _ stay; the blank becomes "+"; every other byte becomes
// "%" and two upper-case hex digits.
QByteArray EscapeQuery(QByteArrayView bytes);

// The URL of one row for a code page 932 selection. The converter, with its half-width
// katakana mode, serves the EUC-JP rows.
QByteArray searchUrl(const SearchEngine& engine, QByteArrayView selection, const TPzConv& conv);
// The same for the selection as text, as the editor holds it in either encoding: the query is
// built in the engine's encoding (UTF-8 engines get every character).
QByteArray searchUrlForText(const SearchEngine& engine, const QString& selection,
                            const TPzConv& conv);

} // namespace qn
