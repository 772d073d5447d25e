/*
 * Builds the layout of each report as a TReportTemplate. Small helpers make text, frame and rule
 * objects. titleBand and footerBand give every report its heading and page footer, while
 * framedLines and tableBands lay out labelled boxes and column tables. Each report function sets
 * Name, Title, the master source and the sources its field references use, then appends its bands
 * in print order. ReportTemplate maps a key to one of these functions and builds a fresh template
 * on each call; every position and size is in millimetres within the content width.
 */
#include "report/ReportTemplate.h"

namespace {

const TColor Black(0, 0, 0);
const TColor DarkGrey(64, 64, 64);
const TColor Grey(128, 128, 128);
const TColor TitleBlue(0, 128, 192);
const TColor HeadingGrey(225, 225, 225);
const TColor ButtonFace(240, 240, 240);

// Fonts keep TReportFont's default family; only the pixel size and the bold and italic flags are
// set here.
TReportFont font(double px, bool bold = false, bool italic = false)
{
    TReportFont f;
    f.SizePx = px;
    f.Bold = bold;
    f.Italic = italic;
    return f;
}

// A text object at (x, y), w by h millimetres inside its band; colour defaults to black, alignment
// to left, and MaxLines stays at its default of one line.
TReportObject text(double x, double y, double w, double h, const QString &t, TReportFont f, TColor c = Black,
                   TReportAlign a = TReportAlign::Left)
{
    TReportObject o;
    o.Rect = QRectF(x, y, w, h);
    o.Text = t;
    o.Font = f;
    o.Color = c;
    o.Align = a;
    return o;
}

// Frames and rules are grey; a rule is a rectangle of zero height, so only its top and width
// matter.
TReportObject frame(double x, double y, double w, double h)
{
    TReportObject o;
    o.Kind = TReportObjectKind::Frame;
    o.Rect = QRectF(x, y, w, h);
    o.Color = Grey;
    return o;
}

TReportObject rule(double x, double y, double w)
{
    TReportObject o;
    o.Kind = TReportObjectKind::Rule;
    o.Rect = QRectF(x, y, w, 0);
    o.Color = Grey;
    return o;
}

// Builds a field reference, e.g. field("AddressesDB", "No") gives [AddressesDB."No"]; the name is
// quoted as given, with no escaping.
QString field(const QString &source, const QString &name)
{
    return QStringLiteral("[%1.\"%2\"]").arg(source, name);
}

// Title, "For official use" beside it and, for the first two reports, the
// document marking above; report 1 also rules the title off.
TReportBand titleBand(const TReportTemplate &t, TBandKind kind, bool marked, bool ruled)
{
    const double w = t.ContentWidth();
    TReportBand b;
    b.Kind = kind;
    // Portrait example (w = 190): with the marking, the title sits at 7 mm and "For official use"
    // at 20 mm, running from 145 to 190 mm. y then becomes 26, the rule lies at 27 and the band is
    // 29 mm high. Without the marking the band is 22 mm high.
    double y = 0;
    if (marked) {
        // The marking line pushes everything below it down by 7 mm.
        b.Objects << text(0, 0, 120, 6, QStringLiteral("Data Leak Prevention Document"), font(16, true), Grey);
        y = 7;
    }
    b.Objects << text(0, y, w, 12, t.Title, font(32, true), TitleBlue, TReportAlign::Center);
    b.Objects << text(w - 45, y + 13, 45, 5, QStringLiteral("For official use"), font(13, false, true), DarkGrey,
                      TReportAlign::Right);
    y += 19;
    if (ruled)
        b.Objects << rule(0, y + 1, w);
    b.Height = y + 3;
    return b;
}

// Both footers are 8 mm high, with a 90 mm text at each edge; first picks the wording used only by
// report 1.
TReportBand footerBand(const TReportTemplate &t, bool first)
{
    const double w = t.ContentWidth();
    TReportBand b;
    b.Kind = TBandKind::PageFooter;
    b.Height = 8;
    b.Objects << text(0, 2, 90, 5, first ? QStringLiteral("ISO/IEC 17799:2005 (E)") : QStringLiteral("ISO 1799.2005 (E)"),
                      font(13), Grey);
    b.Objects << text(w - 90, 2, 90, 5,
                      first ? QStringLiteral("Page: [Page#] of [TotalPages#]")
                            : QStringLiteral("Page [Page#] of [TotalPages#]"),
                      font(13), Grey, TReportAlign::Right);
    return b;
}

// Labelled lines in a framed box: label at the left, value beside it.
void framedLines(TReportBand &b, double y, double w, const QList<QPair<QString, QString>> &lines, double step,
                 TReportFont label, TReportFont value, TColor valueColor, double labelWidth)
{
    // The frame is lines × step + 4 mm high, leaving 2 mm above the first line and below the last.
    // Values start right after the label column and end 4 mm inside the frame's right side. E.g.
    // seven lines at 6 mm make a 46 mm frame.
    b.Objects << frame(0, y, w, lines.size() * step + 4);
    double ly = y + 2;
    for (const auto &[l, v] : lines) {
        b.Objects << text(4, ly, labelWidth, step, l, label);
        b.Objects << text(4 + labelWidth, ly, w - labelWidth - 8, step, v, value, valueColor);
        ly += step;
    }
}

TReportTemplate pingReport()
{
    TReportTemplate t;
    t.Name = QStringLiteral("PingReport");
    t.Title = QStringLiteral("ADDRESS ANALYSIS RESULTS");
    const QString S = QStringLiteral("AddressesDB");
    t.MasterSource = S;
    t.DataSources = {S};
    const double w = t.ContentWidth();
    // Marked and ruled title band, 29 mm high.
    t.Bands << titleBand(t, TBandKind::ReportTitle, true, true);

    // One address per page: a row of number, date and time, two framed boxes of ping fields, then
    // the note.
    TReportBand d;
    d.Kind = TBandKind::MasterData;
    d.Objects << text(0, 2, 32, 7, QStringLiteral("Address No:"), font(15, true));
    d.Objects << text(32, 2, 30, 7, field(S, "No"), font(15, true), DarkGrey);
    d.Objects << text(90, 3, 14, 6, QStringLiteral("Date:"), font(13));
    d.Objects << text(104, 3, 36, 6, field(S, "PingDate"), font(13, true), DarkGrey);
    d.Objects << text(142, 3, 14, 6, QStringLiteral("Time:"), font(13));
    d.Objects << text(156, 3, 34, 6, field(S, "PingTime"), font(13, true), DarkGrey);

    // Turns (label, field name) literals into the label text and a field reference on S.
    const auto pairs = [&](std::initializer_list<std::pair<const char *, const char *>> l) {
        QList<QPair<QString, QString>> out;
        for (const auto &[label, name] : l)
            out << qMakePair(QString::fromLatin1(label), field(S, QString::fromLatin1(name)));
        return out;
    };
    // 7 lines × 6 mm + 4 puts this frame from 12 to 58 mm, so it ends before the second box at 60
    // mm.
    framedLines(d, 12, w,
                pairs({{"Network class:", "NetworkClass"},
                       {"Size of network:", "SizeOfNetwork"},
                       {"Size of rest:", "SizeOfRest"},
                       {"Start address:", "StartAddress"},
                       {"End address:", "EndAddress"},
                       {"Subnet mask:", "SubnetMask"},
                       {"SIDR notation:", "CIDRNotation"}}),
                6, font(13), font(13, true), DarkGrey, 60);
    // 22 lines × 7 mm + 4 puts this frame from 60 to 218 mm; the 90 mm label column leaves 92 mm
    // (190 − 90 − 8) for values.
    framedLines(d, 60, w,
                pairs({{"Address:", "URL"},
                       {"Internet Protocol Address IPv4:", "IPv4Address"},
                       {"Internet Protocol Address IPv6:", "IPv6Address"},
                       {"Domain Name System (DNS):", "DNS"},
                       {"IP address country code:", "CountryCode"},
                       {"IP address country name:", "CountryName"},
                       {"IP address city:", "City"},
                       {"IP address zip code:", "ZipCode"},
                       {"IP address latitude:", "AddressLatitude"},
                       {"IP address longitude:", "AddressLongitude"},
                       {"Packet size:", "PacketSize"},
                       {"Send packets:", "SendPackets"},
                       {"Received packets:", "ReceivedPackets"},
                       {"Timeout:", "TimeOut"},
                       {"Time To Live (TTL):", "TTL"},
                       {"Round-Trip Time (RTT) Minimum:", "MinimumTime"},
                       {"Round-Trip Time (RTT) Maximum:", "MaximumTime"},
                       {"Round-Trip Time (RTT) Averange:", "Averange"},
                       {"Total errors:", "TotalErrors"},
                       {"Total timeout:", "TotalTimeout"},
                       {"Start time:", "PingStartTime"},
                       {"End time:", "PingEndTime"}}),
                7, font(15), font(15, true), DarkGrey, 90);
    d.Objects << text(0, 222, 16, 5, QStringLiteral("Note:"), font(13, false, true));
    // The note wraps within its 15 mm box; lines past the third are not shown.
    TReportObject note = text(16, 222, w - 16, 15, field(S, "Note"), font(13, false, true), DarkGrey);
    note.MaxLines = 3;
    d.Objects << note;
    // The note ends at 237 mm, inside the 240 mm band.
    d.Height = 240; // one address per page
    t.Bands << d << footerBand(t, true);
    return t;
}

// A table: headings in a page header band, one framed line per row.
struct TColumn {
    const char *Heading;
    const char *Field;
    double Width;
    TReportAlign Align = TReportAlign::Center;
};

void tableBands(TReportTemplate &t, const QString &source, const QList<TColumn> &columns, TReportFont heading,
                TColor headingFill, double headingHeight, TReportFont cell, double cellHeight)
{
    TReportBand h, d;
    h.Kind = TBandKind::PageHeader;
    h.Height = headingHeight;
    d.Kind = TBandKind::MasterData;
    d.Height = cellHeight;
    // x advances by each width, so the columns abut. A column's heading cell and data cell share x
    // and width, so they line up.
    double x = 0;
    for (const TColumn &c : columns) {
        TReportObject o = text(x, 0, c.Width, headingHeight, QString::fromLatin1(c.Heading), heading, Black,
                               TReportAlign::Center);
        // Framed cells draw their own borders, so neither band needs frame objects.
        o.Framed = true;
        o.Fill = headingFill;
        h.Objects << o;
        TReportObject v = text(x, 0, c.Width, cellHeight, field(source, QString::fromLatin1(c.Field)), cell, Black, c.Align);
        v.Framed = true;
        d.Objects << v;
        x += c.Width;
    }
    // Appended after whatever bands t already holds.
    t.Bands << h << d;
}

TReportTemplate tracertReport()
{
    TReportTemplate t;
    t.Name = QStringLiteral("TracertReport");
    // Landscape gives the 277 mm content width that the seven columns fill.
    t.Landscape = true;
    t.Title = QStringLiteral("ADDRESS TRACERT RESULTS");
    const QString S = QStringLiteral("TracertDB");
    t.MasterSource = S;
    t.DataSources = {S};
    // Marked but not ruled: a 29 mm title band with no rule under it.
    t.Bands << titleBand(t, TBandKind::ReportTitle, true, false);
    // The widths add up to 277 mm, the full landscape content width.
    tableBands(t, S,
               {{"Router", "HopNo", 20},
                {"URL Address", "ResultAddress", 80, TReportAlign::Left},
                {"IPv4", "ResultIPv4", 40},
                {"IPv6", "ResultIPv6", 70},
                {"Ping 1", "Ping01", 22},
                {"Ping 2", "Ping02", 22},
                {"Ping 3", "Ping03", 23}},
               font(15, true), HeadingGrey, 8, font(13), 6.5);
    t.Bands << footerBand(t, false);
    return t;
}

TReportTemplate netResultReport()
{
    TReportTemplate t;
    t.Name = QStringLiteral("NetResultReport");
    t.Title = QStringLiteral("TRAFFIC ANALYSIS");
    const QString I = QStringLiteral("InterfaceDB"), N = QStringLiteral("NetDB");
    t.MasterSource = N;
    // InterfaceDB feeds only the title band's fields; the table rows come from NetDB.
    t.DataSources = {I, N};
    // The 22 mm unmarked title band is extended: the interface name goes at 24 mm, then four 6.5
    // mm lines bring y to 59, making the band 63 mm high.
    TReportBand title = titleBand(t, TBandKind::ReportTitle, false, false);
    double y = title.Height + 2;
    title.Objects << text(0, y, t.ContentWidth(), 8, field(I, "Interface"), font(19, true));
    y += 9;
    for (const auto &[label, name] : {std::pair{"MAC Address:", "MACAddress"},
                                      std::pair{"IP Address:", "IPAddress"},
                                      std::pair{"MTU:", "MTU"},
                                      std::pair{"Speed:", "SpeedAsText"}}) {
        title.Objects << text(0, y, 40, 6.5, QString::fromLatin1(label), font(16, true));
        title.Objects << text(40, y, 150, 6.5, field(I, QString::fromLatin1(name)), font(16, true));
        y += 6.5;
    }
    title.Height = y + 4;
    t.Bands << title;
    // 22 + 4 × 42 = 190 mm, the portrait content width.
    tableBands(t, N,
               {{"No", "No", 22}, {"Download", "DownloadAsText", 42}, {"Upload", "UploadAsText", 42},
                {"Date", "ControlDate", 42}, {"Time", "ControlTime", 42}},
               font(13, true), ButtonFace, 7, font(13), 6);
    t.Bands << footerBand(t, false);
    return t;
}

TReportTemplate addressInfoReport()
{
    TReportTemplate t;
    t.Name = QStringLiteral("AddressInfoReport");
    t.Title = QStringLiteral("ADDRESS ANALYSIS");
    const QString S = QStringLiteral("NetCalculatorDB");
    t.MasterSource = S;
    t.DataSources = {S};
    const double w = t.ContentWidth();
    t.Bands << titleBand(t, TBandKind::Header, false, false);

    TReportBand d;
    d.Kind = TBandKind::MasterData;
    d.Objects << text(0, 2, 40, 10, field(S, "No"), font(24, true));
    // y goes from 14 to 46 over the four 8 mm rows; the Routable line sits at 47, the IPv4 heading
    // at 56 and the first box at 64.
    double y = 14;
    for (const auto &[label, name] : {std::pair{"Adress URL", "AddressURL"},
                                      std::pair{"Network Class", "NetworkClass"},
                                      std::pair{"Address IPv4", "IPv4"},
                                      std::pair{"Address IPv6", "IPv6"}}) {
        d.Objects << text(0, y, 55, 8, QString::fromLatin1(label), font(19, true));
        d.Objects << text(55, y, w - 55, 8, field(S, QString::fromLatin1(name)), font(19, true), DarkGrey);
        y += 8;
    }
    d.Objects << text(0, y + 1, 55, 7, QStringLiteral("Routable"), font(16));
    d.Objects << text(55, y + 1, 60, 7, field(S, "Routable"), font(16), DarkGrey);
    y += 10;
    d.Objects << text(0, y, w, 7, QStringLiteral("Address IPv4"), font(16, true));
    y += 8;
    // Each call draws one framed box at the current y, then moves y past it by the frame height
    // plus a 3 mm gap. A 4-line box takes 35 mm, a 2-line box 21 mm.
    const auto box = [&](QList<std::pair<const char *, const char *>> lines) {
        QList<QPair<QString, QString>> l;
        for (const auto &[label, name] : lines)
            l << qMakePair(QString::fromLatin1(label), field(S, QString::fromLatin1(name)));
        framedLines(d, y, w, l, 7, font(16), font(16), DarkGrey, 55);
        y += l.size() * 7 + 4 + 3;
    };
    box({{"Byte No 1", "Byte1"}, {"Byte No 2", "Byte2"}, {"Byte No 3", "Byte3"}, {"Byte No 4", "Byte4"}});
    box({{"As binary", "AsBinary"}, {"As double word", "AsDoubleWord"}});
    box({{"Size of rest", "SizeOfRest"}, {"Size of network", "SizeOfNetwork"}});
    box({{"Start address", "StartAddress"}, {"End address", "EndAddress"}});
    box({{"Subnet mask", "SubnetMask"}, {"CID notation", "CIDRNotation"}});
    box({{"TTL", "TTL"}, {"Reply time", "ReplayTime"}});
    box({{"Error code", "ErrorCode"}, {"Error message", "ErrorMsg"}});
    // After the seven boxes y is 225 mm (64 + 35 + 6 × 21), within the 240 mm band.
    d.Height = 240; // one address per page
    t.Bands << d << footerBand(t, false);
    return t;
}

// The route monitor's hops: the chart of every hop's average and loss, then
// one line per hop with the columns of the window's hop table.
TReportTemplate routeMonitorReport()
{
    TReportTemplate t;
    t.Name = QStringLiteral("RouteMonitorReport");
    t.Landscape = true;
    t.Title = QStringLiteral("ROUTE MONITOR RESULTS");
    const QString S = QStringLiteral("RouteMonitorDB");
    t.MasterSource = S;
    t.DataSources = {S};
    t.Bands << titleBand(t, TBandKind::ReportTitle, true, false);
    TReportBand chart;
    chart.Kind = TBandKind::Header;
    // The chart spans the content width, 66 mm high from 2 mm down; the 72 mm band leaves 4 mm
    // below it.
    TReportObject c;
    c.Kind = TReportObjectKind::Chart;
    c.Rect = QRectF(0, 2, t.ContentWidth(), 66);
    c.Font = font(12);
    c.Color = DarkGrey;
    // In TReportChart's field order: rows of S, labelled by Hop, bars from Avg and marks from
    // Loss, then the two legend captions.
    c.Chart = {S, QStringLiteral("Hop"), QStringLiteral("Avg"), QStringLiteral("Loss"),
               QStringLiteral("Average (ms)"), QStringLiteral("Loss (%)")};
    chart.Objects << c;
    chart.Height = 72;
    t.Bands << chart;
    // Twelve columns totalling 273 mm, inside the 277 mm landscape width.
    tableBands(t, S,
               {{"Hop", "Hop", 12},
                {"Address", "Address", 52, TReportAlign::Left},
                {"Name", "Name", 51, TReportAlign::Left},
                {"Loss %", "Loss", 18},
                {"Sent", "Sent", 16},
                {"Received", "Received", 22},
                {"Last", "Last", 17},
                {"Avg", "Avg", 17},
                {"Best", "Best", 17},
                {"Worst", "Worst", 17},
                {"StDev", "StDev", 17},
                {"Jitter", "Jitter", 17}},
               font(13, true), HeadingGrey, 7, font(12), 6);
    t.Bands << footerBand(t, false);
    return t;
}

// One stretching block per row with the row's Results text.
TReportTemplate resultsReport(const QString &name, const QString &title, const QString &source)
{
    TReportTemplate t;
    t.Name = name;
    t.Title = title;
    t.MasterSource = source;
    t.DataSources = {source};
    t.Bands << titleBand(t, TBandKind::Header, false, false);
    TReportBand d;
    d.Kind = TBandKind::MasterData;
    // Family and Monospace are set together, so the font drawn matches the character-count
    // wrapping.
    TReportFont f = font(15);
    f.Family = QStringLiteral("DejaVu Sans Mono");
    f.Monospace = true;
    // 6.5 mm is the starting height; Stretch lets the object, and with it the band, grow downward
    // with the wrapped Results text.
    TReportObject o = text(0, 0, t.ContentWidth(), 6.5, field(source, "Results"), f);
    o.Stretch = true;
    d.Objects << o;
    // The 10 mm band around the 6.5 mm object leaves a 3.5 mm gap below a one-line block.
    d.Height = 10; // the text's lines and a gap to the next block
    t.Bands << d << footerBand(t, false);
    return t;
}

} // namespace

TReportTemplate ReportTemplate(int key)
{
    switch (key) {
    case 1: return pingReport();
    case 2: return tracertReport();
    case 3: return netResultReport();
    case 4: return addressInfoReport();
    // Keys 5 and 6 share resultsReport and differ only in name, title and source.
    case 5: return resultsReport(QStringLiteral("DOSReport"), QStringLiteral("CMD RESULTS REPORT"), QStringLiteral("DOSDataset"));
    case 6:
        return resultsReport(QStringLiteral("TCPReport"), QStringLiteral("PORT MONITORING REPORT"),
                             QStringLiteral("TCPDBDataset"));
    case 7: return routeMonitorReport();
    default: return {};
    }
}
