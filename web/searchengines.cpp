// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/searchengines.h"

#include "core/pzconv.h"
#include "platform/cp932.h"

namespace qn
{

// Hosts are matched to Endpoint by position, so the entries must follow the enum's order; the
// static_assert checks only their number.
const char* endpointHost(Endpoint e)
{
    // Where each service answers today; the paths of the table are kept as they are.
    static constexpr const char* hosts[] = {
        "www.google.co.jp",           // GoogleWeb
        "images.google.co.jp",        // GoogleImages
        "search.yahoo.co.jp",         // YahooJapanWeb
        "search.goo.ne.jp",           // GooWeb
        "websearch.rakuten.co.jp",    // InfoseekWeb
        "search.fresheye.com",        // FreshEye
        "www.excite.co.jp",           // Excite
        "www.ceek.jp",                // MetaSearch
        "dictionary.goo.ne.jp",       // GooDictionary
        "dictionary.infoseek.ne.jp",  // InfoseekKatakana
        "kanji.infoseek.ne.jp",       // InfoseekKanji
        "e-words.jp",                 // EWords
        "honyaku.nifty.com",          // NiftyTranslation
        "www.mapfan.com",             // MapFan
        "news.google.co.jp",          // GoogleNews
        "news.yahoo.co.jp",           // YahooJapanNews
        "news.infoseek.co.jp",        // InfoseekNews
        "www.amazon.co.jp",           // Amazon
        "aucfan.com",                 // Aucfan
        "web.archive.org",            // InternetArchive
        "weather.yahoo.co.jp",        // YahooJapanWeather
        "finance.yahoo.co.jp",        // YahooJapanStocks
        "www.vector.co.jp",           // Vector
        "forest.watch.impress.co.jp", // MadoNoMori
        "www.extension.jp",           // ExtensionDatabase
        "openlab.ring.gr.jp",         // HtmlLint
        "ja.wikipedia.org",           // WikipediaJa
        "d.hatena.ne.jp",             // HatenaDiary
    };
    // Adding an Endpoint without a host, or a host without an Endpoint, stops the build here.
    static_assert(std::size(hosts) == size_t(Endpoint::Count));
    const auto i = static_cast<size_t>(e);
    return i < std::size(hosts) ? hosts[i] : "";
}

// The table is built once, on the first call, and returned by reference; callers reach its rows by
// index, so moving a row changes which engine a stored index picks.
const std::array<SearchEngine, kSearchEngineCount>& searchEngineTable()
{
    using E = Endpoint;
    // Short names for the three encodings keep each row to a few lines; raw rows put the selected
    // code page 932 bytes into the URL unchanged.
    constexpr auto raw = QueryEncoding::Raw;
    constexpr auto utf8 = QueryEncoding::Utf8Escaped;
    constexpr auto euc = QueryEncoding::EucJpEscaped;
    static const std::array<SearchEngine, kSearchEngineCount> table = {{
        {"Google 日本語", E::GoogleWeb,
         "/search?num=50&lr=lang_ja&ie=Shift_JIS&oe=Shift_JIS&q=", "", raw},
        {"Google Web全体", E::GoogleWeb, "/search?num=50&hl=ja&ie=Shift_JIS&oe=Shift_JIS&q=", "",
         raw},
        {"Google イメージ", E::GoogleImages, "/images?hl=ja&ie=sjis&oe=sjis&q=", "", raw},
        {"Yahoo! JAPAN", E::YahooJapanWeb, "/bin/search?p=", "&ei=UTF-8&fr=sfp_as&meta=vc%3D",
         utf8},
        {"goo", E::GooWeb, "/web.jsp?DC=50&IE=sjis&MT=", "", raw},
        {"infoseek", E::InfoseekWeb,
         "/ITitles?sv=JP&lk=noframes&rt=JG&svx=460100&nh=10&rf=11&ud4=&wd=&nc=1&col=WW&qt=", "",
         raw},
        {"フレッシュアイ", E::FreshEye, "/?rt=&ord=&kw=", "", raw},
        {"Excite", E::Excite, "/search.gw?search=", "&target=combined&c=web&lk=excite_jp&lang=jp",
         raw},
        {"CEEK.JP", E::MetaSearch, "/search.cgi?q=",
         "&dm=&speed=s&max=1000&view=d&comment=v&tw=t&aaacafe=1&alltheweb=1&altavista=1&goo=1"
         "&infoseek=1&naver=1&tocc=1&yahoo=1&excite=1&fresheye=1&openfind=1",
         raw},
        {"goo 国語辞典", E::GooDictionary, "/search.php?MT=", "&kind=jn", raw},
        {"goo 英和辞典", E::GooDictionary, "/search.php?MT=", "&kind=ej", raw},
        {"goo 和英辞典", E::GooDictionary, "/search.php?MT=", "&kind=je", raw},
        {"infoseek カタカナ語辞典", E::InfoseekKatakana,
         "/Katakana?qt=", "&sm=1&pg=result_kn.html&col=KN&sv=DC", raw},
        {"infoseek 漢字辞典", E::InfoseekKanji,
         "/?sc=1&se=on&lp=0&gr=kj&sv=KJ&qt=", "&qty=&qtb=&qtk=0", euc},
        {"IT用語辞典 e-Words", E::EWords, "/?w=", "", raw},
        {"Excite テキスト和訳", E::Excite, "/world/text/?wb_lp=ENJA&before=", "", raw},
        {"Excite テキスト英訳", E::Excite, "/world/text/?wb_lp=JAEN&before=", "", raw},
        {"Excite 翻訳", E::Excite, "/search.gw?look=excite_jp&target=translation&search=", "", raw},
        {"@niftyURL日英翻訳", E::NiftyTranslation, "/amiweb/browser.jsp?url=",
         "&display=2&langpair=2%2C1&toolbar=no&lang=JA&c_id=nifty", raw},
        {"@niftyURL英日翻訳", E::NiftyTranslation, "/amiweb/browser.jsp?url=",
         "&display=2&langpair=1%2C2&toolbar=no&lang=JA&c_id=nifty", raw},
        {"mapfan 住所", E::MapFan, "/keywordsrch.cgi?SRCHKIND=SRCH_ADR&PARAM=", "", raw},
        {"mapfan 郵便番号", E::MapFan, "/keywordsrch.cgi?SRCHKIND=SRCH_ZIP&PARAM=", "", raw},
        {"mapfan 駅名", E::MapFan, "/keywordsrch.cgi?SRCHKIND=SRCH_STATION&PARAM=", "", raw},
        {"mapfan スポット", E::MapFan, "/keywordsrch.cgi?SRCHKIND=SRCH_NAME&PARAM=", "", raw},
        {"Google ニュース", E::GoogleNews,
         "/news?num=50&hl=ja&lr=&ie=sjis&oe=sjis&c2coff=1&tab=wn&q=", "", raw},
        {"Yahoo! ニュース", E::YahooJapanNews, "/bin/search?p=", "", raw},
        {"infoseek ニュース", E::InfoseekNews, "/search/results.html?query=", "", raw},
        {"amazon", E::Amazon, "/exec/obidos/search-handle-url/index=blended&field-keywords=", "",
         raw},
        {"オークション統計(開催中)", E::Aucfan, "/search?o=t1&q=", "", raw},
        {"オークション統計(落札品)", E::Aucfan, "/search?o=t1&q=", "&t=-1", raw},
        {"Internet Archive(URL)", E::InternetArchive, "/web/*/", "", raw},
        {"Yahoo! 天気予報", E::YahooJapanWeather, "/bin/search?pref=all&p=", "", raw},
        {"Yahoo! 株価検索", E::YahooJapanStocks, "/q?s=", "&d=1y", raw},
        {"Vector", E::Vector, "/search?query=", "", raw},
        {"窓の杜", E::MadoNoMori,
         "/cgi-bin/forest/library/namazu.cgi?whence=0&max=20&sort=score&query=", "", raw},
        {"Extension(拡張子)", E::ExtensionDatabase, "/cgi-bin/db/database.cgi?keys2=", "", raw},
        {"AnotherHTML-lint(HTMLチェック)", E::HtmlLint,
         "/k16/htmllint/htmllint.cgi?Method=URL&URL=", "", raw},
        {"Wikipedia 百科事典", E::WikipediaJa, "/w/wiki.phtml?search=", "", utf8},
        {"はてなダイアリー", E::HatenaDiary, "/search?word=", "", euc},
    }};
    return table;
}

QByteArray EscapeQuery(QByteArrayView bytes)
{
    // The digits are upper case, so byte 0xE3 becomes "%E3".
    static constexpr char hex[] = "0123456789ABCDEF";
    // Only ASCII letters, digits and the nine listed marks stay; every byte of 0x80 or above is
    // escaped, which covers every byte of a multibyte character.
    const auto keep = [](unsigned char b) {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
               b == '!' || b == '$' || b == '\'' || b == '(' || b == ')' || b == '*' || b == '-' ||
               b == '.' || b == '@' || b == '_';
    };
    QByteArray out;
    // At worst every byte becomes three characters, so this one reservation is enough.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // The cast to unsigned keeps bytes above 0x7F from going negative in the comparisons and
        // in the hex lookups.
        const auto b = static_cast<unsigned char>(ch);
        if (keep(b)) {
            out += ch;
        } else if (b == ' ') {
            // The blank becomes '+' as in form encoding, so "a b" gives "a+b", while a literal '+'
            // is escaped to "%2B".
            out += '+';
        } else {
            out += '%';
            // The high nibble comes first and then the low one: byte 0x82 gives "%82".
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

QByteArray searchUrlForText(const SearchEngine& engine, const QString& selection,
                            const TPzConv& conv)
{
    // UTF-8 engines take the QString directly, without first encoding it to code page 932 as the
    // searchUrl path does.
    if (engine.encoding == QueryEncoding::Utf8Escaped)
        return QByteArray("http://") + endpointHost(engine.endpoint) + engine.beforeQuery +
               EscapeQuery(selection.toUtf8()) + engine.afterQuery;
    // Raw and EUC-JP rows need code page 932 bytes, so the text is encoded first and the
    // byte-based builder does the rest.
    return searchUrl(engine, QByteArrayView(cp932::encode(selection)), conv);
}

QByteArray searchUrl(const SearchEngine& engine, QByteArrayView selection, const TPzConv& conv)
{
    QByteArray query;
    switch (engine.encoding) {
    case QueryEncoding::Raw:
        // Raw copies the bytes unescaped, so a blank or '&' in the selection goes into the URL as
        // it is.
        query = selection.toByteArray();
        break;
    case QueryEncoding::Utf8Escaped:
        // The code page 932 bytes are turned into UTF-8 before escaping; for example, "あ" becomes
        // "%E3%81%82".
        query = EscapeQuery(cp932::toUtf8(selection));
        break;
    case QueryEncoding::EucJpEscaped:
        // The EUC-JP bytes come from the caller's converter, so its settings decide how the
        // selection reaches these rows.
        query = EscapeQuery(conv.SJisToEuc(selection));
        break;
    }
    return QByteArray("http://") + endpointHost(engine.endpoint) + engine.beforeQuery + query +
           engine.afterQuery;
}

} // namespace qn
