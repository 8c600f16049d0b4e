// Two header words one blank apart read as one field's name where the lines show that they
// name one column, and the files beside that rule that stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/sdfstructure.h"
#include "input_test_util.h"
#include "sdf_analysis_test_util.h"
#include "test_env.h"

namespace {

using sdf_test::expectReadOrRefused;
using sdf_test::sdfOptions;

using engine::AnalysisStatus;
using engine::Charset;

// Two header words one blank apart over one column of left-aligned values, some running on
// under the second word's last letter (df's "Mounted on"): each word a field leaves the lines no
// reading, or one that cuts a value, the two words one name read them. Not where a value starts
// apart from the first word's letter or under the second word, nor where a number, date or
// logical touches the blank between the words, nor where no value reaches the second word's
// last letter (an empty column beside values that outgrew theirs) or none ends before it
// (columns of fixed widths that touch) unless they are dates or the report sets its columns two
// blanks apart, nor where a word stands over
// nothing unless no columns stand one blank apart, nor under a header line this
// program may have written: columns that touch stay as they were, but where its layout parts a
// date in every line with a number it never writes ("05.0").
TEST(SdfAnalysis, TwoHeaderWordsOverOneColumnAreOneField) {
    // Every file in this test is written to the one path in.sdf inside this directory, so each
    // write replaces the file before it. Each Handle below is opened after the write whose text it
    // is meant to check.
    const auto dir = mirvano_test::temp_dir("sdfjoined");
    // One table row holds several things. The row's name is shown through SCOPED_TRACE when a
    // check fails. The file's text is next, then the values each data line should yield field by
    // field, then the field names analyseSdf should report. Last come the message and line handed
    // to expectReadOrRefused.
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> values;
        std::vector<std::string> names;
        // Zero in each row that lists values and 151 in each row that lists none. The loop passes
        // it unchanged as the fifth argument of expectReadOrRefused.
        int message;
        // Defaults to 2. Only three rows set it: two give 3 and one spells out 2. It reaches
        // expectReadOrRefused as that helper's last argument.
        long line = 2;
    };
    // A row that reads lists one inner vector per data line and one string per field, so an empty
    // string stands for a field the line leaves blank, as in the ss row whose first line has no
    // process. The expected names show how header words become field names: upper case, a joining
    // blank turned into an underscore, signs such as '-', ':' or '%' dropped, and the result cut
    // to ten characters. So "Peer Address:Port" gives "PEER_ADDRE", "Recv-Q" gives "RECVQ" and
    // "Use%" gives "USE".
    const std::vector<Case> cases = {
        {"df",
         "Filesystem      Size  Used Avail Use% Mounted on\nudev            7.8G     0  7.8G   0% /dev\n"
         "tmpfs           1.6G  2.1M  1.6G   1% /run\n/dev/nvme0n1p2  468G  201G  244G  46% /\n"
         "/dev/nvme0n1p1  511M  6.1M  505M   2% /boot/efi\ntmpfs           1.6G  100K  1.6G   1% /run/user/1000\n"
         "/dev/sdb1       9.1T  2.0T  7.1T  22% /mnt/d123456\n",
         {{"udev", "7.8G", "0", "7.8G", "0%", "/dev"},
          {"tmpfs", "1.6G", "2.1M", "1.6G", "1%", "/run"},
          {"/dev/nvme0n1p2", "468G", "201G", "244G", "46%", "/"},
          {"/dev/nvme0n1p1", "511M", "6.1M", "505M", "2%", "/boot/efi"},
          {"tmpfs", "1.6G", "100K", "1.6G", "1%", "/run/user/1000"},
          {"/dev/sdb1", "9.1T", "2.0T", "7.1T", "22%", "/mnt/d123456"}},
         {"FILESYSTEM", "SIZE", "USED", "AVAIL", "USE", "MOUNTED_ON"},
         0},
        {"two lines, cut at the words by this program's layout before",
         "Size Mounted on\n  12 /mnt/ziel/a\n   7 /\n",
         {{"12", "/mnt/ziel/a"}, {"7", "/"}},
         {"SIZE", "MOUNTED_ON"},
         0},
        {"a path ending in the blank between the words beside longer ones",
         "used zip   price     file path\n721  8791  5901.032  /data/log\n23   4     849.454   /data\n"
         "9989 76602 83027.410 /data/gammav/data\n",
         {{"721", "8791", "5901.032", "/data/log"}, {"23", "4", "849.454", "/data"}, {"9989", "76602", "83027.410", "/data/gammav/data"}},
         {"USED", "ZIP", "PRICE", "FILE_PATH"},
         0},
        {"two pairs, the longest value of each crossing the blank but not reaching the second word's last letter",
         "last name    key val\nvaropt_srv   /dev\nopt          /libs\nhomemediad\n",
         {{"varopt_srv", "/dev"}, {"opt", "/libs"}, {"homemediad", ""}},
         {"LAST_NAME", "KEY_VAL"},
         0},
        {"a value starting under the second word", "NAME       AMOU CITY\nMain Street 1.50Rom \nAnna        2.5 Bonn\n",
         {}, {}, 151},
        {"numbers right-aligned under the second word, some reaching under the first",
         "Item No  Unit Price\n 554560      516.95\n    123    44815.73\n",
         {{"554560", "516.95"}, {"123", "44815.73"}}, {"ITEM_NO", "UNIT_PRICE"}, 0},
        {"numbers of one length under two words beside a wider price this program's layout would cut to \"00.00\", the "
         "columns two blanks apart",
         "Item No   Price\n 554560   12.50\n 123456    3.10\n 998877  100.00\n 445566    7.25\n",
         {{"554560", "12.50"}, {"123456", "3.10"}, {"998877", "100.00"}, {"445566", "7.25"}}, {"ITEM_NO", "PRICE"}, 0},
        {"a value wider than the words, starting left of the first in the blanks after the column before",
         "Artikel   Prix EUR\nTasse       146.11\nKanne    121120.50\n", {{"Tasse", "146.11"}, {"Kanne", "121120.50"}},
         {"ARTIKEL", "PRIX_EUR"}, 0},
        {"a value starting in the blank right after the column before", "Artikel Prix EUR\nTasse     146.11\nKanne  121120.50\n",
         {}, {}, 151},
        {"touching columns of fixed widths, every value as wide", "ab cd\n12345\n67890\n",
         {{"123", "45"}, {"678", "90"}}, {"AB", "CD"}, 0},
        {"right-aligned numbers of two counts of decimals: columns that touch",
         "Mark F Qty Zip Count Ok\nN       1.6631  82720true\nN    C  7.0473  62021true\nN    y     955  70895true\n",
         {{"N", "", "1.6", "631", "82720", "true"}, {"N", "C", "7.0", "473", "62021", "true"}, {"N", "y", "", "955", "70895", "true"}},
         {"MARK", "F", "QTY", "ZIP", "COUNT", "OK"},
         0},
        {"right-aligned numbers of several counts of decimals, their pieces under the second word as mixed: one column",
         "City     Full Name\nBerlin    78538.44\nRome        1896.5\nLondon         4.1\nParis         10.0\n",
         {{"Berlin", "78538.44"}, {"Rome", "1896.5"}, {"London", "4.1"}, {"Paris", "10.0"}},
         {"CITY", "FULL_NAME"},
         0},
        {"read so, bands that stand in columns of their own, not with their words",
         " value2      height y amount\n      2Smith     N/75      7\n      0Zeta        48      0\n"
         "     -0NEW Y        0     54\n",
         {}, {}, 151},
        {"ss: addresses left-aligned over the blank between two words, in a report whose columns stand one blank apart",
         "State     Recv-Q Send-Q Local Address:Port       Peer Address:Port     Process\n"
         "LISTEN    1396   141    192.178.87.203:57099     172.243.3.54:23695\n"
         "UNCONN    880    1947   192.86.40.166%lo:10662   *:*                   users:((\"sshd\",pid=354,fd=3))\n"
         "LISTEN    3599   3579   192.157.104.195:7418     0.0.0.0:*             users:((\"sshd\",pid=9059,fd=3))\n",
         {{"LISTEN", "1396", "141", "192.178.87.203:57099", "172.243.3.54:23695", ""},
          {"UNCONN", "880", "1947", "192.86.40.166%lo:10662", "*:*", "users:((\"sshd\",pid=354,fd=3))"},
          {"LISTEN", "3599", "3579", "192.157.104.195:7418", "0.0.0.0:*", "users:((\"sshd\",pid=9059,fd=3))"}},
         {"STATE", "RECVQ", "SENDQ", "LOCAL_ADDR", "PEER_ADDRE", "PROCESS"},
         0},
        {"beside a word over nothing, which may as well name an empty column",
         "qty full name is active unit price\n  -         -      True   24927.98\n  -         -     False       8.87\n",
         {}, {}, 151},
        {"dates left-aligned under two words, each parted by this program's layout alone",
         "Id    Host name  Mounted on\n12    2020-10-09 /data\n7     2006-03-18 /data/beta/homez\n345   1997-04-16 /\n",
         {{"12", "2020-10-09", "/data"}, {"7", "2006-03-18", "/data/beta/homez"}, {"345", "1997-04-16", "/"}},
         {"ID", "HOST_NAME", "MOUNTED_ON"},
         0},
        {"dates under two words in capitals, a piece no number of this program's (\"05.0\")",
         "DUE DATE    AMOUNT\n11.03.2015  650.63\n05.09.1996  365.96\n17.02.2003   38.42\n",
         {{"11.03.2015", "650.63"}, {"05.09.1996", "365.96"}, {"17.02.2003", "38.42"}},
         {"DUE_DATE", "AMOUNT"},
         0},
        {"timestamps under two words, the time one blank after each date",
         "Amount   due Date\n984.85   04/21/2029 22:23\n9.86     2028-04-28 16:58\n2633.53  01.09.2008 22:48:07\n",
         {{"984.85", "04/21/2029 22:23"}, {"9.86", "2028-04-28 16:58"}, {"2633.53", "01.09.2008 22:48:07"}},
         {"AMOUNT", "DUE_DATE"},
         0},
        {"words over nothing beside values as one column's, in a report whose columns stand two blanks apart",
         "id     Start Date  Item No  Price\n2      19/09/2012  65       8317.73\n1610   26/08/2015  6        1122.28\n"
         "4260   21/12/1992  41       2.12\n",
         {{"2", "19/09/2012", "65", "8317.73"}, {"1610", "26/08/2015", "6", "1122.28"}, {"4260", "21/12/1992", "41", "2.12"}},
         {"ID", "START_DATE", "ITEM_NO", "PRICE"},
         0},
        {"numbers of one length running over the blank between two words, the report's columns two blanks apart",
         "Price  CUSTOMER  Zip Code\n6.50   Eva       38672\n2.92   Carla     63150\n3.38   Bob       10260\n",
         {{"6.50", "Eva", "38672"}, {"2.92", "Carla", "63150"}, {"3.38", "Bob", "10260"}},
         {"PRICE", "CUSTOMER", "ZIP_CODE"},
         0},
        {"a word over nothing where no columns show how far apart the report sets them: an empty column",
         "          order remark\n 20190114 07:24\n 19980928 19:16\n",
         {{"20190114 07:24", ""}, {"19980928 19:16", ""}},
         {"ORDER", "REMARK"},
         0},
        {"a date under two words read whole only where no value moves: the time before it is its neighbour's",
         "Amount  Zip   Stamp          Order Date Mid\n40.30   21210 20050926 06:55 07.03.1997 -\n", {}, {}, 151},
        {"US dates under two words", "Order Date  Qty\n03/11/2015    6\n09/03/1996   12\n12/24/2003  100\n",
         {{"03/11/2015", "6"}, {"09/03/1996", "12"}, {"12/24/2003", "100"}},
         {"ORDER_DATE", "QTY"},
         0},
        {"this program's text date with a year of two digits before a number that touches it",
         "DAY     QT\n28.07.2437\n13.07.2413\n09.07.2448\n",
         {{"28.07.24", "37"}, {"13.07.24", "13"}, {"09.07.24", "48"}}, {"DAY", "QT"}, 0},
        {"this program's amounts that fill their field before rates that touch them, as if dates",
         "AMT RATE\n12.01.1987\n25.01.1956\n10.01.2012\n",
         {{"12.0", "1.1987"}, {"25.0", "1.1956"}, {"10.0", "1.2012"}}, {"AMT", "RATE"}, 0},
        {"read so, a reading that still cuts values at the words",
         "Item no Qty Order date        Home dir\n 229195     2022-05-06 /mnt0/b/srv62/mnt\n"
         "   2951     2030-02-20 /home83\n 510528 316 2008-08-02 /ziel/data/home2\n",
         {}, {}, 151},
        {"a number touching a text, as this program writes a field its value fills",
         "ID NOTE TS              AMOUN\n162ok   2010-01-23 06:31 6.16\n983login2006-07-05 18:1097.91\n",
         {{"162", "ok", "2010-01-23 06:31", "6.16"}, {"983", "login", "2006-07-05 18:10", "97.91"}},
         {"ID", "NOTE", "TS", "AMOUN"},
         0},
        {"this program's header line, a value filling its field",
         "CREAT DATE      RESU\n                12  \n4:42pm              \n3:04am28.05.20256:18\n", {}, {}, 151},
        {"an empty column beside values that outgrew theirs",
         "S  Price  Level Place Type Address\n    13.5      6 Rom        Bahnhofstr. 3\n"
         "    55.7      8 Berlin     Elm St. 7a\n    82.7      6 Berlin\n",
         {}, {}, 151, 3},
        {"docker's names in capitals over values wider than the first word: no reading cuts them at the words",
         "REPOSITORY   TAG       IMAGE ID       CREATED        SIZE\nubuntu       22.04     5a81c4b8502e   3 weeks ago    77.8MB\n"
         "redis        latest    7614ae9453d1   4 months ago   113MB\npostgres     15        ceccf204404e   5 months ago   379MB\n",
         {{"ubuntu", "22.04", "5a81c4b8502e", "3 weeks ago", "77.8MB"},
          {"redis", "latest", "7614ae9453d1", "4 months ago", "113MB"},
          {"postgres", "15", "ceccf204404e", "5 months ago", "379MB"}},
         {"REPOSITORY", "TAG", "IMAGE_ID", "CREATED", "SIZE"},
         0},
        {"the same where this program's layout reads them cut, every field it would join text",
         "NETWORK ID     NAME      DRIVER    SCOPE\n7fca4eb8c647   bridge    bridge    local\n"
         "9f904ee27bf5   host      host      local\ncf03ee007fb4   none      null      local\n",
         {{"7fca4eb8c647", "bridge", "bridge", "local"}, {"9f904ee27bf5", "host", "host", "local"},
          {"cf03ee007fb4", "none", "null", "local"}},
         {"NETWORK_ID", "NAME", "DRIVER", "SCOPE"},
         0},
        {"helm's names in capitals, a version cut by this program's layout into values of odd kinds",
         "NAME            REVISION        UPDATED                                 STATUS          APP VERSION\n"
         "ingress-nginx   3               2024-01-15 10:23:45.123456 +0000 UTC    deployed        1.9.5\n"
         "my-redis        1               2024-02-01 08:00:12.654321 +0100 CET    failed          7.2.4\n",
         {{"ingress-nginx", "3", "2024-01-15 10:23:45.123456 +0000 UTC", "deployed", "1.9.5"},
          {"my-redis", "1", "2024-02-01 08:00:12.654321 +0100 CET", "failed", "7.2.4"}},
         {"NAME", "REVISION", "UPDATED", "STATUS", "APP_VERSIO"},
         0},
        {"this program's text of digits touching the next, no columns set apart: not one name where its layout is refused",
         "AB CD\n123abc\nxyz   \nxyzabc\n", {}, {}, 151},
        {"this program's codes filling their fields, no columns set apart: kept apart",
         "AMT PXSW\nQ250X458\nX861B989\nB35     \n", {{"Q250", "X458"}, {"X861", "B989"}, {"B35", ""}}, {"AMT", "PXSW"}, 0},
        {"this program's texts of a date's pieces: kept apart",
         "NOTE  RATE DATE \nok    2026-02-23\nlate  1974-03-18\n", {{"ok", "2026-", "02-23"}, {"late", "1974-", "03-18"}},
         {"NOTE", "RATE", "DATE"}, 0},
        {"two texts that touch", "City Firstname Product\nHalleHanna     Pen\nUlm  Eva       Cup\n",
         {{"Halle", "Hanna", "Pen"}, {"Ulm", "Eva", "Cup"}}, {"CITY", "FIRSTNAME", "PRODUCT"}, 0},
        {"columns of fixed widths that touch, every value filling its own", "va q x\n::1Lu12.09.1961\na:bAb14.04.2004\n",
         {{"::1", "Lu", "12.09.1961"}, {"a:b", "Ab", "14.04.2004"}}, {"VA", "Q", "X"}, 0},
        {"a value glued to the next column's number", "id value     qty\nLee25.11.1960358188.5\n",
         {{"Lee", "25.11.1960", "358188.5"}}, {"ID", "VALUE", "QTY"}, 0},
        {"three words over dates right-aligned beneath the last, every date as long",
         " id     Name Date of birth  Amount\n  1       Li    1966-12-21  715.88\n  2 Bob Berg    1991-09-10   56.47\n"
         "  3     Anna    1965-07-27    2.77\n",
         {{"1", "Li", "1966-12-21", "715.88"}, {"2", "Bob Berg", "1991-09-10", "56.47"}, {"3", "Anna", "1965-07-27", "2.77"}},
         {"ID", "NAME", "DATE_OF_BI", "AMOUNT"},
         0},
        {"dates right-aligned under two words, wider than the words and starting left of the first",
         "   id   DUE DATE  Qty\n  972 1983-06-02    5\n95512 2029-06-09   12\n  811 2022-12-17  300\n",
         {{"972", "1983-06-02", "5"}, {"95512", "2029-06-09", "12"}, {"811", "2022-12-17", "300"}},
         {"ID", "DUE_DATE", "QTY"},
         0},
        {"dates under two words beside the next column's values wider than its word, which start left of it",
         "Start Date    id   Pay Date   city\n1989-05-19     4 08.08.1993  Basel\n1971-01-22 77433 24.10.1975 Madrid\n",
         {{"1989-05-19", "4", "08.08.1993", "Basel"}, {"1971-01-22", "77433", "24.10.1975", "Madrid"}},
         {"START_DATE", "ID", "PAY_DATE", "CITY"},
         0},
        {"values of one length over the blank between two words in a report whose columns stand one blank apart",
         "Order Date       City   Zip Code Qty\n09/01/1993 11:51 Rome   22558    3712\n19/05/1980 23:56 Berlin 68420    7\n"
         "16/05/1960 01:03 Graz   19495    2193\n",
         {{"09/01/1993 11:51", "Rome", "22558", "3712"}, {"19/05/1980 23:56", "Berlin", "68420", "7"},
          {"16/05/1960 01:03", "Graz", "19495", "2193"}},
         {"ORDER_DATE", "CITY", "ZIP_CODE", "QTY"},
         0},
        {"the same two blanks apart, the widest values of each column filling all but two of the blanks after its word",
         "TOTAL      end date           Price      Zip Code\n276.92     26/10/2029 02:12   555.20     64888\n"
         "9331.86    20/10/1967 09:05   237.40     83760\n63.74      26/01/1950 08:59   60493.12   78901\n",
         {{"276.92", "26/10/2029 02:12", "555.20", "64888"}, {"9331.86", "20/10/1967 09:05", "237.40", "83760"},
          {"63.74", "26/01/1950 08:59", "60493.12", "78901"}},
         {"TOTAL", "END_DATE", "PRICE", "ZIP_CODE"},
         0},
        {"timestamps right-aligned under two words, each date one blank before its time",
         "  city        ship date    TOTAL\n Turin 03/03/1975 02:21     4.94\n Paris 21/02/1958 05:03  6994.51\n"
         "  Bonn 04/12/1978 04:21     5.14\n",
         {{"Turin", "03/03/1975 02:21", "4.94"}, {"Paris", "21/02/1958 05:03", "6994.51"}, {"Bonn", "04/12/1978 04:21", "5.14"}},
         {"CITY", "SHIP_DATE", "TOTAL"},
         0},
        {"timestamps right-aligned under two words the first of which starts after the date",
         "          Ship Time        Name X\n01/08/2027 09:27:09 Christopher -\n04/20/2029 14:12:46        Anna -\n",
         {{"01/08/2027 09:27:09", "Christopher", "-"}, {"04/20/2029 14:12:46", "Anna", "-"}},
         {"SHIP_TIME", "NAME", "X"},
         0},
        {"timestamps whose dates end under a word's last letter: as much a column of dates beside one of times",
         "   Time of entry\n1972-06-26 13:19\n2001-11-02 08:05\n", {}, {}, 151},
        {"dates in words under three words beside a column two blanks apart",
         "Day of sale  Date of birth\n27 Jun 1996  06.03.1972\n12 Aug 1956  24.08.1960\n",
         {{"27 Jun 1996", "06.03.1972"}, {"12 Aug 1956", "24.08.1960"}},
         {"DAY_OF_SAL", "DATE_OF_BI"},
         0},
        {"dates in words right-aligned under three words",
         " id Day of sale  Amount\n  1 27 Jun 1996  715.88\n  2 12 Aug 1956   56.47\n  3  1 Jan 2001    2.77\n",
         {{"1", "27 Jun 1996", "715.88"}, {"2", "12 Aug 1956", "56.47"}, {"3", "1 Jan 2001", "2.77"}},
         {"ID", "DAY_OF_SAL", "AMOUNT"},
         0},
        {"right-aligned words, the one value of two words filling the blank: as much a column of its first word",
         "Place of birth\n          Rome\n     Sao Paulo\n          Rome\n", {}, {}, 151, 3},
        {"left-aligned words of which only those of a value of several words run over a blank between header words",
         "Date Of Order    Time Of Last Update Comment On Order\n18/10/1989 16:47 19/04/1987 21:58    n/a\n"
         "06/07/1986 14:38 27/11/2000 17:12    paid in full\n27/12/2020 21:38 25/04/1953 22:34    late\n",
         {}, {}, 151, 2},
        {"this program's layout alone parting a timestamp's time under another program's header line",
         "      Date and time\n1982-11-18 13:07:17\n", {}, {}, 151},
        {"right-aligned dates in words wider than three words, the day left of them",
         "     Day of sale\n  7. August 1986\n26. Oktober 1992\n", {{"7. August 1986"}, {"26. Oktober 1992"}}, {"DAY_OF_SAL"}, 0},
        {"this program's layout alone parting a word in every line under another program's header line",
         "Ship City   Memo Text\nMadrid\nLos Angeles\nBad Ems\nSt Louis\n", {}, {}, 151},
        {"the same in a report of two lines, each parting a word, another pair over nothing",
         "Ship City Status code Order ID\nNew York  XZ-994      7       \nBad Ems   XZ-539      0       \n", {}, {}, 151},
        {"the same in a report of one line", "home town\nLos Angeles\n", {}, {}, 151},
        {"a value filling the blank between two words, the second over nothing: no empty column",
         "Last Name  Qty Price\nFrank        5  1.50\nLi          12 12.00\nMaria      300  9.99\n",
         {{"Frank", "5", "1.50"}, {"Li", "12", "12.00"}, {"Maria", "300", "9.99"}},
         {"LAST_NAME", "QTY", "PRICE"},
         0},
        {"a value of several words one of which starts under the second word, where others run over the blank",
         "home town\nHamburg\nMadrid\nUlm\nParis\nSalt Lake City\nLos Angeles\n",
         {{"Hamburg"}, {"Madrid"}, {"Ulm"}, {"Paris"}, {"Salt Lake City"}, {"Los Angeles"}},
         {"HOME_TOWN"},
         0},
        {"right-aligned values of several words, a blank of some under the blank between the words others run over",
         "     home town\nSalt Lake City\n       Hamburg\n      New York\nRio de Janeiro\n",
         {{"Salt Lake City"}, {"Hamburg"}, {"New York"}, {"Rio de Janeiro"}},
         {"HOME_TOWN"},
         0},
        {"values of several words whose later words start under no header word",
         "Ship Via    \nlate        \nfragile item\nn/a         \ncall back   \nsee note    \n",
         {{"late"}, {"fragile item"}, {"n/a"}, {"call back"}, {"see note"}},
         {"SHIP_VIA"},
         0},
        {"a value ending in the blank between two words beside one whose next word starts under the second",
         " Ship date  Full name        \n 1996-12-13 Jose Maria Rossi \n 1995-03-19 Frank van Fischer\n",
         {{"1996-12-13", "Jose Maria Rossi"}, {"1995-03-19", "Frank van Fischer"}},
         {"SHIP_DATE", "FULL_NAME"},
         0},
        {"two values a wider blank apart under the first word: two columns, not one",
         "remarksorder no\nX-100  Sean Paul Brien\n-      van Dyk\nS      Wu\n", {}, {}, 151},
        {"values under both words of a pair, the blank between them blank in every line: columns one blank apart",
         "x unit price\n- 2511.356\n- 5255.023\n- 55.288\n",
         {{"-", "2511.356"}, {"-", "5255.023"}, {"-", "55.288"}},
         {"X", "UNIT_PRICE"},
         0},
        {"the same where every column may touch the next: a column beside an empty one, as read at no cost",
         "Net Note \n3        \n25       \n4541     \n", {{"3", ""}, {"25", ""}, {"4541", ""}}, {"NET", "NOTE"}, 0},
    };
    // Every row first goes through expectReadOrRefused. Rows that read are then analysed a second
    // time here, so that their field names and joined-word records can be inspected directly.
    for (const Case& c : cases) {
        // Adds the row's name to every failure reported in this pass of the loop. Without it, a
        // failure from one of the many similar rows could not be told apart from the others.
        SCOPED_TRACE(c.name);
        // The helper gets the path, the row's text, false as its third argument, and the expected
        // values, message and line. In rows whose columns touch, the expected values show where
        // the header words cut each line. For example, "ab cd" over "12345" expects "123" and
        // "45", because the cut falls at column 3, where "cd" begins.
        expectReadOrRefused((dir / "in.sdf").string(), c.content, false, c.values, c.message, c.line);
        // Refused rows list no names either. Skipping them here keeps c.names.back() below from
        // being called on an empty vector.
        if (c.values.empty()) continue;
        // Reopens the path that expectReadOrRefused was given together with this row's text.
        input_test::Handle file((dir / "in.sdf").string());
        // Both charsets are ANSI because every row's text is plain ASCII. The UTF-8 checks after
        // the loop pass Charset::UTF8 as the first charset instead.
        engine::LineReader reader(file.h, Charset::ANSI, Charset::ANSI);
        // Uses the same options as the UTF-8 checks below. The result carries the field structure,
        // the joined-word places, the renamed header words, the decision and a status with its
        // message.
        const engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
        std::vector<std::string> names;
        // Collects the names in the order r.structure holds the fields, which is the order the
        // expected names list them.
        for (const auto& f : r.structure) names.push_back(f.name);
        EXPECT_EQ(names, c.names);
        // Only rows whose last expected name is MOUNTED_ON go on to the joined-word checks: the df
        // row, the two-line Size row and the Id/Host name row. In the df row the values start at
        // column 38, under the "M" of "Mounted". "/run/user/1000" runs on to column 51, across the
        // blank at column 45. Reading "Mounted" and "on" as two fields would therefore cut that
        // value.
        if (c.names.back() != "MOUNTED_ON") continue;
        // Rebuilds the expected joined places from the names: each 1-based place whose name holds
        // an underscore. This gives {6} for the df row, {2} for the Size row and {2, 3} for the Id
        // row. It matches only while no name in these three rows takes an underscore from anything
        // but a joining blank.
        std::vector<size_t> joined;  // every name of two words, from 1
        for (size_t i = 0; i < c.names.size(); ++i)
            if (c.names[i].find('_') != std::string::npos) joined.push_back(i + 1);
        // Here joinedWords comes from analyseSdf alone, with no call to headerWordsAsWritten, so
        // the analysis itself must record every joined place.
        EXPECT_EQ(r.joinedWords, joined);
        // ASSERT returns from the whole test on failure. That skips the remaining rows and all
        // later checks, but it keeps back() from being called on an empty vector.
        ASSERT_FALSE(r.renamed.empty());
        // place counts from 1, like joinedWords. The joined field is the last one, so its place
        // equals the name count: 6 in the df row, 2 in the Size row and 3 in the Id row.
        EXPECT_EQ(r.renamed.back().place, c.names.size());
        // The word keeps the header text as the file writes it, in mixed case with its single
        // blank. The field name turns the same text into MOUNTED_ON.
        EXPECT_EQ(r.renamed.back().word, "Mounted on");
        // The explanation built from r.decision must name the rule that joined the words. A find
        // that returns npos means the explanation leaves it out.
        EXPECT_NE(engine::explainSdf(r.decision).find("header words one blank apart over one column as one name"),
                  std::string::npos);
    }
    // Separated by a blank, a date may fill the blank column before the next word: that parts no
    // date, and the file reads.
    expectReadOrRefused((dir / "in.sdf").string(), "Born      N\n25.10.1975  238869\n15.09.1961   78833\n14.09.1998 1988123\n",
                        true, {{"25.10.1975", "238869"}, {"15.09.1961", "78833"}, {"14.09.1998", "1988123"}}, 0, 0);
    // The words as a UTF-8 file holds them, the two of the joined field with their blank.
    input_test::writeFile((dir / "in.sdf").string(), "Größe Einhänge Punkt\n   12 /mnt/ziel/archiv\n    7 /\n");
    // Opened after writeFile, so this handle reads the UTF-8 header rather than the last table
    // row's text.
    input_test::Handle file((dir / "in.sdf").string());
    // Reads the bytes as UTF-8, so "Größe" and "Einhänge" come through as the letters they are;
    // the second charset stays ANSI as in the loop.
    engine::LineReader reader(file.h, Charset::UTF8, Charset::ANSI);
    // Not const, because the same result variable is reassigned for the three-word file further
    // down.
    engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, false), engine::nullRunContext());
    // Streams the analysis message into the failure, so a refusal shows its reason. ASSERT ends
    // the test here, since the later checks have nothing to inspect without a reading.
    ASSERT_EQ(r.status, AnalysisStatus::Ok) << r.message;
    // Runs with the same reader and options as the analysis, with false as the third argument, and
    // is handed r.renamed and r.joinedWords. The checks below read r.renamed after this call, so
    // they see the words as this call leaves them.
    engine::headerWordsAsWritten(reader, sdfOptions(true, false), false, r.renamed, r.joinedWords);
    // Exactly two entries: the single word "Größe" and the joined pair "Einhänge Punkt". A third
    // entry or a missing one fails here before the words are indexed.
    ASSERT_EQ(r.renamed.size(), 2u);
    // The word keeps "ö" and "ß" as the UTF-8 file holds them. The loop's rows, all ASCII, could
    // not show whether the charset is honoured.
    EXPECT_EQ(r.renamed[0].word, "Größe");
    // The joined field's word keeps its one blank and its "ä", so the record shows both header
    // words exactly as written.
    EXPECT_EQ(r.renamed[1].word, "Einhänge Punkt");
    // The name is derived from the joined words: upper-cased, the "ä" dropped rather than
    // replaced, the blank turned into an underscore, and the result cut to ten characters.
    // "EINHNGE_PUNKT" has thirteen characters and so becomes "EINHNGE_PU".
    EXPECT_EQ(r.renamed[1].name, "EINHNGE_PU");
    // Three words one field: its name told as the three, the field joined twice.
    input_test::writeFile((dir / "in.sdf").string(),
                          " Nr      Name Tag d Geburt\n  1        Li   1966-12-21\n  2 Jörg Weiß   1991-09-10\n");
    // A new handle with its own name, opened after the rewrite. The handle and reader for the
    // two-word file are still in scope.
    input_test::Handle three((dir / "in.sdf").string());
    // Same charsets as the UTF-8 file before, since the name "Jörg Weiß" in this file holds
    // non-ASCII letters.
    engine::LineReader threeReader(three.h, Charset::UTF8, Charset::ANSI);
    // Reassigns r, so the renamed words and joined places from the two-word file no longer count.
    r = engine::analyseSdf(threeReader, sdfOptions(true, false), engine::nullRunContext());
    // Fails with the analysis message if the three-word header over right-aligned dates is
    // refused.
    ASSERT_EQ(r.status, AnalysisStatus::Ok) << r.message;
    // Place 3 is listed once per join. Three words need two joins, so the field shows up twice; a
    // single 3 would mean "Geburt" or "Tag" stayed a field of its own.
    EXPECT_EQ(r.joinedWords, (std::vector<size_t>{3, 3}));
    // Called on this file's own reader, with the joined places the analysis just produced passed
    // in alongside r.renamed.
    engine::headerWordsAsWritten(threeReader, sdfOptions(true, false), false, r.renamed, r.joinedWords);
    // Guards back() on the line below. A failure here ends the test.
    ASSERT_FALSE(r.renamed.empty());
    // The last renamed entry belongs to the third field, the one carrying all three joined words.
    EXPECT_EQ(r.renamed.back().place, 3u);
    // The word keeps the three header words with their single blanks between them, "Tag d Geburt",
    // just as the header line writes them.
    EXPECT_EQ(r.renamed.back().word, "Tag d Geburt");
}

}  // namespace
