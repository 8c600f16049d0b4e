// SDF files as this program writes them with its header line, read back: every field from its
// header word, texts kept with their leading blanks, and the fields of width 1 it writes without
// a header word, whose characters are refused with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdf_analysis_test_util.h"
#include "test_env.h"

namespace {

using sdf_test::expectReadOrRefused;

// SDF files as this program writes them with a header line, in each width mode: every field
// starts at its header word's first column, its values start there or end at the field's last
// column (or the one before it, where a blank is written between the fields), and words of
// neighbouring fields may touch where nothing is written between them. Each is read back with
// every value as written.
TEST(SdfAnalysis, FilesWrittenWithTheirHeaderLineReadBackAsWritten) {
    struct Case {
        const char* name;
        std::string content;
        bool blank;
        std::vector<std::vector<std::string>> values;
    };
    const Case cases[] = {
        // NAME C(11), AMOUNT N(5,2), CITY C(4), written plain from a CSV file
        {"a CSV table written plain", "NAME       AMOU CITY\r\nMain Street 1.50Rom \r\nBay        22.25Bonn\r\n", false,
         {{"Main Street", "1.50", "Rom"}, {"Bay", "22.25", "Bonn"}}},
        // NAME C(10), AMOUNT N(8,2), BORN D, ACTIVE L, written plain
        {"text, number, date and logical written plain",
         "NAME      AMOUNT  BORN      ACT\r\nabc           3.5020.12.2016.T.\r\nAB          -12.25          .F.\r\n"
         "CDE               01.01.2000   \r\n",
         false,
         {{"abc", "3.50", "20.12.2016", ".T."}, {"AB", "-12.25", "", ".F."}, {"CDE", "", "01.01.2000", ""}}},
        // STREET C(12), PLACE C(9): a text that starts as a date in words and goes on after its
        // year fills its field, as a field of width 1 after a date in words would
        {"a text going on after a date in words, filling its field", "STREET      PLACE    \r\n21 Jan 2020x19 Feb 20\r\n"
         "Mar 9       17 Feb 20\r\n3 Jan 2020x 18 Feb 20\r\n", false,
         {{"21 Jan 2020x", "19 Feb 20"}, {"Mar 9", "17 Feb 20"}, {"3 Jan 2020x", "18 Feb 20"}}},
        {"a value of two blanks between its words, separated by a blank",
         "F0      F1NAME F2   F3X\r\nBob  de 902.39 Bonn Street\r\n", true, {{"Bob  de", "902.39", "Bonn", "Street"}}},
        {"a text ending in a number beside a number, separated by a blank", "F0           F1\r\nDesk Lamp 40 6450.42\r\n",
         true, {{"Desk Lamp 40", "6450.42"}}},
        {"a value of several words touching a number, plain", "F0   F1\r\nA B C7561.24\r\n", false, {{"A B C", "7561.24"}}},
        // a text's last word touching a text of digits at its word reads as one number ("587019.896")
        {"a text ending in a number touching a column of text at its word, plain",
         "NAME       CODE      X\r\nUlm        6175.6    a\r\nBonn Rom 587019.896  b\r\n", false,
         {{"Ulm", "6175.6", "a"}, {"Bonn Rom 58", "7019.896", "b"}}},
        {"a value with two blanks inside touching text, plain",
         "NAME        CITY   N\r\nUlm         Bonn   1\r\nA  LindenwegRom    2\r\n", false,
         {{"Ulm", "Bonn", "1"}, {"A  Lindenweg", "Rom", "2"}}},
        // Miller's --opprint writes every column flush left under its word
        {"a product name ending in a number one blank from a number",
         "product   qty city name        street\n"
         "Lamp      760 Oslo Jose Garcia Park Lane 9\n"
         "Mug       662 Oslo Eva         Lindenweg 22\n"
         "Mug       139 Bonn Jose Garcia Ring 48\n"
         "Mug       817 Bonn Tom Berg    Oak Ave 101\n"
         "Tea Pot 2 799 Ulm  Jose Garcia Lindenweg 22\n",
         false,
         {{"Lamp", "760", "Oslo", "Jose Garcia", "Park Lane 9"},
          {"Mug", "662", "Oslo", "Eva", "Lindenweg 22"},
          {"Mug", "139", "Bonn", "Jose Garcia", "Ring 48"},
          {"Mug", "817", "Bonn", "Tom Berg", "Oak Ave 101"},
          {"Tea Pot 2", "799", "Ulm", "Jose Garcia", "Lindenweg 22"}}},
        // C's printf("%-*s %*s"): names flush left, numbers right-aligned under a right-aligned word
        {"product names ending in numbers beside right-aligned numbers",
         "product      qty\nDesk Lamp 40 291\nMug           12\nDesk Lamp 40 447\nLamp           7\nDesk Lamp 40 919\n",
         false,
         {{"Desk Lamp 40", "291"}, {"Mug", "12"}, {"Desk Lamp 40", "447"}, {"Lamp", "7"}, {"Desk Lamp 40", "919"}}},
        // NAME C(8), CITY C(8): a text filling its field touching the next field's text
        {"a text filling its field touching text at the next word, plain",
         "NAME    CITY    \r\nMain StrBay Road\r\nOak     Bonn    \r\n", false, {{"Main Str", "Bay Road"}, {"Oak", "Bonn"}}},
        // LO N(3), Z N(1), written plain from a CSV file: numbers touch numbers
        {"numbers touching numbers under two words, plain", "A    LO Z\r\nBay  6396\r\nRio    93\r\nUlm   825\r\n",
         false, {{"Bay", "639", "6"}, {"Rio", "9", "3"}, {"Ulm", "82", "5"}}},
        // E N(5), P N(2), U C(5): a number of P touching a text of digits under U
        {"a number touching a text of digits, plain",
         "E    P U    \r\n  308 64.74 \r\n   6823-6.00\r\n   16 2     \r\n    5  7.5  \r\n", false,
         {{"308", "6", "4.74"}, {"68", "23", "-6.00"}, {"16", "2", ""}, {"5", "", "7.5"}}},
        // H C(2), B C(8) of numbers from a CSV file: "0 589.787" is no number of digit groups
        // where numbers touch over the same cut
        {"numbers touching numbers and digit groups parted at the cut, plain",
         "H BF4Z22W \r\n40664.639 \r\n0 589.787 \r\n5 3740.857\r\n", false,
         {{"40", "664.639"}, {"0", "589.787"}, {"5", "3740.857"}}},
        // TS C(16) or C(19) of timestamps kept as text, which fill their field: the time stays with
        // its date where a text touches the time, or the date, or both
        {"timestamps kept as text touching the text after them, plain",
         "TS              WHO     \r\n2017-05-07 17:47Tom Lee \r\n2012-03-19 18:12Bob Berg\r\n", false,
         {{"2017-05-07 17:47", "Tom Lee"}, {"2012-03-19 18:12", "Bob Berg"}}},
        {"dotted timestamps kept as text touching the text after them, plain",
         "TS                 WHO    \r\n03.02.2008 13:29:39Tom Lee\r\n12.03.2017 16:02:44li     \r\n", false,
         {{"03.02.2008 13:29:39", "Tom Lee"}, {"12.03.2017 16:02:44", "li"}}},
        {"timestamps kept as text between two texts that touch them, plain",
         "NOTE    TS                 WHO   \r\nerror 422020-06-02 02:48:54li    \r\nerror 422008-04-07 20:20:56J\xfcrgen\r\n",
         false, {{"error 42", "2020-06-02 02:48:54", "li"}, {"error 42", "2008-04-07 20:20:56", "J\xfcrgen"}}},
        {"a name of two words touching a timestamp kept as text, one record, plain",
         "WHO      TS                 \r\nAna Maria2013-06-24 09:19:04\r\n", false, {{"Ana Maria", "2013-06-24 09:19:04"}}},
        {"dates as reports write them kept as text touching the text after them, plain",
         "TS        TS1         \r\n2025-10-12Apr 25, 2021\r\n2021-03-04Mar 14, 2025\r\n1571835951Feb 17, 2024\r\n", false,
         {{"2025-10-12", "Apr 25, 2021"}, {"2021-03-04", "Mar 14, 2025"}, {"1571835951", "Feb 17, 2024"}}},
        // times of day kept as text, as people write them, touching the text before or after them
        {"times with AM or PM kept as text touching a code, plain",
         "ZEIT    REF \r\n11:53 AMX-88\r\n11:27 PM    \r\n        7A  \r\n", false,
         {{"11:53 AM", "X-88"}, {"11:27 PM", ""}, {"", "7A"}}},
        {"a name of three words touching a time kept as text, plain",
         "WHO       ZEIT \r\nWu Li Berg17:55\r\n          10:14\r\n          11:18\r\n", false,
         {{"Wu Li Berg", "17:55"}, {"", "10:14"}, {"", "11:18"}}},
        // ... but a report's time with its "pm" under a short right-aligned word is one value
        {"times with pm right-aligned under a short word in capitals",
         "NAM     AT\nAnn 4:19pm\nPam 5:20pm\nTim 6:21pm\nSam 7:22am\nKim 8:23am\n", false,
         {{"Ann", "4:19pm"}, {"Pam", "5:20pm"}, {"Tim", "6:21pm"}, {"Sam", "7:22am"}, {"Kim", "8:23am"}}},
        // the same shapes from reports: a column empty in every line beside numbers wider than
        // their right-aligned word, and dates under a right-aligned word
        {"numbers wider than their word beside an empty column",
         "K        XB\n  -3822.067\n      6.681\n  76557.354\n", false,
         {{"", "-3822.067"}, {"", "6.681"}, {"", "76557.354"}}},
        {"dates wider than their right-aligned word",
         "BEGUN         ENDED\n13.01.1975 12.02.1975\n27.05.1950 22.02.2028\n", false,
         {{"13.01.1975", "12.02.1975"}, {"27.05.1950", "22.02.2028"}}},
        // ... where a number wider than its word reaches left of it
        {"a number wider than its right-aligned word",
         "product        qty\nDesk Lamp 40   291\nLamp         12345\nDesk Lamp 40   447\n", false,
         {{"Desk Lamp 40", "291"}, {"Lamp", "12345"}, {"Desk Lamp 40", "447"}}},
    };
    const auto dir = mirvano_test::temp_dir("sdfwritten");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, c.blank, c.values, 0, 0);
    }
}

// Files this program writes from dBase tables: a text kept with its leading blanks reads in the
// written layout (never cut at two blanks inside a value), and a character in the column of a
// width-1 field without header word (written plain) is refused with its line (147), never read
// joined to a neighbour: where the header line leaves its column to the field before, the values
// show it, standing as written only without it.
TEST(SdfAnalysis, WrittenTextWithLeadingBlanksReadsAndWordlessCharactersAreRefused) {
    struct Case {
        const char* name;
        std::string content;
        bool blank;
        std::vector<std::vector<std::string>> values;  // none when refused
        long line = 0;
    };
    const Case cases[] = {
        {"text with three leading blanks beside text at its word, a value of two blanks inside",
         "KTM UUWJ__                 JTC           FBW      \r\n"
         ".F. Bonn                      Malaga Sao     56.42\r\n"
         ".F.                           de Tea Li      24.37\r\n"
         ".F.                        Bad           459106.83\r\n"
         ".T. Lindenweg  Garcia Lamp Lane Tea          23.69\r\n",
         true,
         {{".F.", "Bonn", "Malaga Sao", "56.42"},
          {".F.", "", "de Tea Li", "24.37"},
          {".F.", "", "Bad", "459106.83"},
          {".T.", "Lindenweg  Garcia Lamp", "Lane Tea", "23.69"}}},
        {"the last field's text all with a leading blank, after a logical",
         "M4Z                   NLV NTWDXID      \r\nLindenweg  Sao Garcia .F.  Oak Ems Paulo\r\nEms 8                 .T.  Rio         \r\n",
         true, {{"Lindenweg  Sao Garcia", ".F.", "Oak Ems Paulo"}, {"Ems 8", ".T.", "Rio"}}},
        {"numbers touching the next field's text, some of it with a leading blank, plain",
         "KAQ24_M N\r\n   9.766 de Rom\r\n 146.214Bad\r\n 677.615Janeiro Park\r\n", false,
         {{"9.766", "de Rom"}, {"146.214", "Bad"}, {"677.615", "Janeiro Park"}}},
        {"text kept with three leading blanks beside an empty field, plain",
         "S        F\r\nSt.      1\r\n   Malaga \r\nBay      2\r\n", false, {{"St.", "1"}, {"Malaga", ""}, {"Bay", "2"}}},
        {"every text of a field kept with one leading blank, separated by a blank",
         "ZEAPY0B              GM9S       \r\n Janeiro Zoe  Lamp   Desk Ulm   \r\n Jose Celik          Strasse    \r\n",
         true, {{"Janeiro Zoe  Lamp", "Desk Ulm"}, {"Jose Celik", "Strasse"}}},
        // IF N(7,2), a text field no value fills (its blank alone), S C(6)
        {"numbers beside a field of no width, separated by a blank",
         "IF       S                 \r\n  58.41  Bonn Jose de      \r\n         Street Pot Janeiro\r\n   4.78  Bonn Pot  Jose 0  \r\n  -9.03  Rom               \r\n",
         true, {{"58.41", "Bonn Jose de"}, {"", "Street Pot Janeiro"}, {"4.78", "Bonn Pot  Jose 0"}, {"-9.03", "Rom"}}},
        {"a lone record whose text keeps two leading blanks, where the bands leave two readings, separated by a blank",
         "SWTH  W17 T        AQK L9DZN\r\n  Tea .T.    469.2 .F.  6.40\r\n", true,
         {{"Tea", ".T.", "469.2", ".F.", "6.40"}}},
        {"a lone record kept with a leading blank whose trailing blanks an editor stripped, plain",
         "CL            W_9D MTZU      IYN3G0OB  PGH4\r\nZurich Lane    Bonn05.10.196805.09.1991  326.7\r\n", false,
         {{"Zurich Lane", "Bonn", "05.10.1968", "05.09.1991", "326.7"}}},
        {"codes of a text field, one starting at a decimal point, touching the next text, plain",
         "COD NAM QT\r\n.5  Anna12\r\nA1  Bob  3\r\n.25xCy   7\r\n", false,
         {{".5", "Anna", "12"}, {"A1", "Bob", "3"}, {".25x", "Cy", "7"}}},
        {"logicals touching text kept with leading blanks, plain",
         "NP J_NS_LTARD   \r\n.F.  Tea Paulo  \r\n.F.Nandu Zurich 1\r\n.T.  A 3        \r\n", false,
         {{".F.", "Tea Paulo"}, {".F.", "Nandu Zurich 1"}, {".T.", "A 3"}}},
        {"a text filling its field touching text beside texts kept with three leading blanks, plain",
         "N      L       \r\nAb Cd 6Koeln   \r\nRom       Park \r\nUlm       St.  \r\n", false,
         {{"Ab Cd 6", "Koeln"}, {"Rom", "Park"}, {"Ulm", "St."}}},
        {"the last field's texts ending together before the lines' end, one kept with leading blanks, plain",
         "R         L           \r\nBad  Ems  Garcia 233  \r\nKoeln       Lane 108  \r\n", false,
         {{"Bad  Ems", "Garcia 233"}, {"Koeln", "Lane 108"}}},
        // ... where the number field's name is far shorter than its width
        {"numbers under a short name touching text indented by up to three blanks, plain",
         "O1T_0    ERGT1301    \r\n    15.57Bob 3       \r\n   226.02   Pot      \r\n         x Main  Jose\r\n", false,
         {{"15.57", "Bob 3"}, {"226.02", "Pot"}, {"", "x Main  Jose"}}},
        {"a letter alone in a wordless first column", " YUL_CP SKV\r\n     766.T.\r\nv    535.F.\r\n", false, {}, 3},
        {"a digit touching a logical in a wordless first column", " UT \r\n1.F.\r\n8.T.\r\n", false, {}, 2},
        {"a digit alone in a wordless first column, touching text in other lines",
         " NAME                 V   \r\n5Oystein Rio 5        4762\r\n5                     5721\r\n9Bay Oak             930\r\n",
         false, {}, 3},
        {"digits touching a logical within its field, two fields without header word",
         "VW   WW OL2Q8JG2_          J384H8 PO4L6CBZ2 \r\n.T.1   4Bad 44               9195504.09.1954\r\n.T.7  -4Mug                      716.10.1966\r\n.T.1   8Jose Pot Lamp          88808.05.2021\r\n.T.6   1 Zoe                  855525.02.1973\r\n.T.0   1Rio                     7807.06.2016\r\n.T.1   8 Asa                42224625.08.1961\r\n.T.0  -4 Oystein             -711526.03.1988\r\n.F.6   9 Rio Janeiro Street  4783716.01.1960\r\n.T.9   7 x Desk             41692804.01.1974\r\n",
         false, {}, 2},
        {"a letter after an empty number field, touching text",
         "AMT      CITY \r\n        xRom  \r\n    1.50 Bonn \r\n   22.25 Ulm  \r\n", false, {}, 2},
        {"a letter after an empty number field, touching a date",
         "PCVV_ E_0J1_KV   BK  K         \r\n   961 -54557.162   t24.02.2019\r\n    17      0.781  6s27.03.2005\r\n", false,
         {}, 2},
        // fields without name after a named one, which its values would not stand in as written
        {"a digit after a product ending in a number, touching it",
         "PRODUCT     QTY  \r\nDesk Lamp 67 8.02\r\nChair 9    2 5.95\r\nChair 847  270.48\r\n", false, {}, 2},
        {"a letter and a digit after a quantity", "PRODUCT     Q   AMOUN\r\nDesk Lamp 5  5n8 4505\r\nAnna 3       7 5 2286\r\n",
         false, {}, 2},
        {"a digit after a quantity, blank in some records",
         "CITY    STREET            Q  AMOUNT\r\nNew YorkMain Street 9      01  9.34\r\n"
         "Bonn    Oak Ave 666        4 504.43\r\nBad Ems Rue de la Paix 748 69  8.45\r\n",
         false, {}, 2},
        {"a letter and a digit after amounts that fill their field, which read with them are text",
         "PRODUCT      QTY   AMOU\r\nTea Pot      0.91C 0.83\r\nChair        4.26x54.37\r\nMug 242      0.67 62.09\r\n", false, {},
         2},
        // QTY N(4), a level N(1), AMOU N(4,2): the level's digit always touches the amount
        {"a digit after a quantity of 0, which a number's zero before its digit shows",
         "QTY  AMOU\r\n  4168.80\r\n   054.16\r\n  7672.92\r\n", false, {}, 2},
        // the same file of this program's with its header line changed to small letters
        {"a digit after a quantity of 0 under a header line in small letters",
         "q  city\r\n 05Bonn\r\n648Rom \r\n123Ulm \r\n", false, {}, 2},
        {"numbers padded with zeros to one width, touching the next field",
         "NR  QTY\r\n0041  7\r\n0054 12\r\n1672  2\r\n", false, {{"0041", "7"}, {"0054", "12"}, {"1672", "2"}}},
        // no field without name: texts ending in a lone letter two blanks after their word, which
        // a flag after a shorter text would look like too, read as the texts they are
        {"a text ending in a lone letter two blanks after its word, beside shorter ones",
         "A     B \r\nBad  x 3\r\nUlm   12\r\n", false, {{"Bad  x", "3"}, {"Ulm", "12"}}},
        {"codes of one length ending in a digit two blanks after their letters",
         "ID   QTY\r\nAB  1 12\r\nCD  2  7\r\nEF  3345\r\n", false, {{"AB  1", "12"}, {"CD  2", "7"}, {"EF  3", "345"}}},
        // a level N(1) and a flag C(1) first, both without name: the header line starts with two blanks
        {"a digit and a letter in two wordless first columns",
         "  PRIC QTY\r\n7Y 1.50  1\r\n0N 0.50  1\r\n0X12.25648\r\n", false, {}, 2},
        // a report's numbers wider than their indented word, touching the next column
        {"numbers padded with zeros before an indented word in capitals",
         "  QTY NAME\r\n000012Anna\r\n000345Bert\r\n", false, {{"000012", "Anna"}, {"000345", "Bert"}}},
        {"a negative number wider than its indented word in capitals",
         "  AMT NAME\r\n-12345Anna\r\n    12Bert\r\n", false, {{"-12345", "Anna"}, {"12", "Bert"}}},
        {"two wordless first columns blank in every line",
         "  PRIC QTY\r\n   1.50  1\r\n   0.50  1\r\n  12.25648\r\n", false,
         {{"1.50", "1"}, {"0.50", "1"}, {"12.25", "648"}}},
        {"a letter touching a price it is no part of",
         "PRODUCT        PRICE\r\nPrinter X 747C646.39\r\nMug 836       080.79\r\nAnna 750     x671.28\r\n", false, {}, 2},
        // fields that touch, so that no column is blank in every line between them: only this
        // program's layout reads them
        {"a text field of digits flush left after a number, beside touching fields",
         "Z7G_ DP K68       P3G          CTE H0\r\n    023 06.04.2024St. 159      4.5731\r\n"
         " 9327   01.02.1979Bay  Ouvre   2.1615\r\n64726   10.05.1988de  Dorde 9038.39  \r\n"
         "   7487002.04.1984Rio 413      4.3667\r\n",
         false,
         {{"0", "23", "06.04.2024", "St. 159", "4.57", "31"},
          {"9327", "", "01.02.1979", "Bay  Ouvre", "2.16", "15"},
          {"64726", "", "10.05.1988", "de  Dorde 903", "8.39", ""},
          {"74", "870", "02.04.1984", "Rio 413", "4.36", "67"}}},
        // U_C N(4) and two fields of width 1 blank in every line, a date touching a logical
        {"numbers ending before two blank fields without name, beside touching fields",
         "U_C   W4I       PH  OY6_XIMDW \r\n5987  08.06.1954.F. 27.07.2008\r\n   8  20.12.2010.T. 04.12.2013\r\n"
         "  48  15.08.2023.F.           \r\n",
         false,
         {{"5987", "08.06.1954", ".F.", "27.07.2008"}, {"8", "20.12.2010", ".T.", "04.12.2013"}, {"48", "15.08.2023", ".F.", ""}}},
        {"a dBase text kept with three leading blanks in one record whose fields touch",
         "O         SX UL2A49            TI A8_\r\n   303.085Sao   Lamp Li Janeiro.T..F.\r\n", false,
         {{"303.085", "Sao", "Lamp Li Janeiro", ".T.", ".F."}}},
        // a flag after a logical and after a date, which this program writes three and ten wide
        // MIW D(10) and two fields of width 1, in lines as this program lays them out otherwise
        {"letters and digits touching dates within their field, the rest laid out as written",
         "MIW         S3NZZ0_     BSAH \r\n28.11.1958j Oak de Jose -1.47\r\n13.08.1984r5             3.84\r\n"
         "03.02.2012l6Lamp Desk    2.31\r\n",
         false, {}, 2},
        // one header word after the lone blank of a first field of width 1
        {"one header word after a lone blank, a character three blanks before a number",
         " NC4_PQW4\r\n9     6.5\r\n9392515.7\r\n", false, {}, 2},
        {"one header word after a lone blank, over a report's text three blanks apart",
         " DEPT  \r\nX   a b\r\n", false, {{"X   a b"}}},
        {"one header word indented over a report's right-aligned numbers", " QTY\r\n12345\r\n    7\r\n", false,
         {{"12345"}, {"7"}}},
        // shapes this program's layout of touching fields would read wrong, refused as before
        {"a number field's decimals that differ, a level after it", "ARTNO      DIFF     TOTAL  \r\n"
         "20571710       9.929   5.16\r\n73082488           6 701.02\r\n", false, {}, 2},
        {"a level touching digits kept as text, one blank where the text is empty",
         "ARTNO  AMOUNT \r\n74200404949.41\r\n031964 7346.50\r\n      1 209.06\r\n", false, {}, 2},
        {"a level after digits kept as text, touching the text after it",
         "ARTNO  ARTICLE   \r\n058687 Shelf     \r\n0184916TV 55     \r\n      4Bolt M8   \r\n", false, {}, 3},
        {"a quantity's zero before a level's digit, touching logicals", "S  OK \r\n592.T.\r\n24 .T.\r\n 07.T.\r\n",
         false, {}, 2},
        // a narrower reading of TOTAL stands only as numbers flush left: no sign of a field without name
        {"numbers flush left beside values that start a column before their word",
         "TOTAL  KEY \r\n9.154 82I9 \r\n0.894 Q7   \r\n7.330 Osl  \r\n", false,
         {{"9.154", "82I9"}, {"0.894", "Q7"}, {"7.330", "Osl"}}},
        {"letters touching logicals within their field, numbers ending before blank fields without name",
         "LABEL    ZI  QTY         \r\n    35   .F.H    7557.786\r\n  2020   .F.Q       0.781\r\n", false, {}, 2},
        {"characters touching dates within their field, touching the logicals after them",
         "BORN           PART       NOT  ITEM      \r\n  02.02.1983   21.07.19825.F. Y17.03.2009\r\n"
         "  24.03.1914   28.08.2011*.F. Q23.05.1917\r\n",
         false, {}, 2},
        // QTY N(6,2), a level N(1) and a last field A N(1): the level always touches A, but QTY's
        // numbers read at the header words would have two decimals and three
        {"a digit after a number field that the numbers' decimals show, touching the next number",
         "PRODUCT      QTY    A\r\nBob Berg 1   678.39 0\r\nPrinter X 5    2.4979\r\nTea Pot 531  875.7273\r\n", false, {},
         3},
    };
    const auto dir = mirvano_test::temp_dir("sdfwrittenblanks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadOrRefused((dir / "in.sdf").string(), c.content, c.blank, c.values, 147, c.line);
    }
}

}  // namespace
