#include "cli/PageOptions.h"

#include "model/DeviceSizes.h"

#include <QFileInfo>

namespace {

constexpr int kMaxSide = 16384;

std::optional<int> parseSide(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > kMaxSide) return std::nullopt;
    return value;
}

} // namespace

QUrl urlForArgument(const QString& argument)
{
    if (argument.contains(QLatin1String("://"))) return QUrl(argument);
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

std::optional<QString> parsePageURL(const QString& argument, QUrl& url)
{
    url = urlForArgument(argument);
    if (!url.isValid()) return QStringLiteral("not a usable address: %1").arg(argument);
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("unsupported address scheme: %1").arg(scheme);
    return std::nullopt;
}

PageOptionsParser::PageOptionsParser()
    : output_({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("file")),
      width_(QStringLiteral("width"), QString(), QStringLiteral("n")),
      height_(QStringLiteral("height"), QString(), QStringLiteral("n")),
      size_(QStringLiteral("size"), QString(), QStringLiteral("device")),
      scale_(QStringLiteral("scale"), QString(), QStringLiteral("s")),
      browser_(QStringLiteral("browser"), QString(), QStringLiteral("path")),
      noScroll_(QStringLiteral("no-scroll")),
      maxHeight_(QStringLiteral("max-height"), QString(), QStringLiteral("px")),
      scrollTime_(QStringLiteral("scroll-time"), QString(), QStringLiteral("s")),
      timings_(QStringLiteral("timings"))
{
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOptions({output_, width_, height_, size_, scale_, browser_, noScroll_, maxHeight_, scrollTime_, timings_});
}

std::optional<QString> PageOptionsParser::parse(const QStringList& arguments, PageOptions& options)
{
    if (!parser_.parse(QStringList{QStringLiteral("tessary")} + arguments)) return parser_.errorText();
    const QStringList positional = parser_.positionalArguments();
    if (!manyPages_ && positional.size() != 1) return QStringLiteral("expected one address or file, got %1").arg(positional.size());
    if (!parser_.isSet(output_) || parser_.value(output_).isEmpty()) return QStringLiteral("missing -o FILE");
    options.urls.clear();
    for (const QString& argument : positional) {
        QUrl url;
        if (auto error = parsePageURL(argument, url)) return error;
        options.urls << url;
    }
    options.url = options.urls.value(0);
    options.output = parser_.value(output_);

    // A device's size first: --width and --height then replace either side.
    if (parser_.isSet(size_)) {
        const DeviceSize* device = deviceSizeNamed(parser_.value(size_).toStdString());
        if (!device) return QStringLiteral("--size must be phone, tablet, laptop or desktop");
        options.capture.viewport.width = device->width;
        options.capture.viewport.height = device->height;
    }
    options.widths.clear();
    if (parser_.isSet(width_)) {
        const QStringList widths = parser_.value(width_).split(QLatin1Char(','));
        if (widths.size() > 1 && !manyWidths_) return QStringLiteral("--width takes one width here");
        for (const QString& width : widths) {
            const auto w = parseSide(width.trimmed());
            if (!w) return QStringLiteral("--width must be a whole number from 1 to %1, or several separated by commas").arg(kMaxSide);
            if (options.widths.contains(*w)) return QStringLiteral("--width names %1 twice").arg(*w);
            options.widths << *w;
        }
        options.capture.viewport.width = options.widths.first();
    } else {
        options.widths << int(options.capture.viewport.width);
    }
    if (parser_.isSet(height_)) {
        if (parser_.value(height_) == QLatin1String("full")) {
            options.capture.fullHeight = true;
        } else {
            const auto h = parseSide(parser_.value(height_));
            if (!h) return QStringLiteral("--height must be full or a whole number from 1 to %1").arg(kMaxSide);
            options.capture.viewport.height = *h;
        }
    }
    if (parser_.isSet(scale_)) {
        const QString s = parser_.value(scale_);
        if (s != QLatin1String("1") && s != QLatin1String("2")) return QStringLiteral("--scale must be 1 or 2");
        options.capture.scale = s.toDouble();
    }
    options.capture.scrollThrough = !parser_.isSet(noScroll_);
    if (parser_.isSet(maxHeight_)) {
        bool ok = false;
        const int height = parser_.value(maxHeight_).toInt(&ok);
        if (!ok || height < 1 || height > 1000000) return QStringLiteral("--max-height must be a whole number from 1 to 1000000");
        options.capture.scrollMaxHeight = height;
    }
    if (parser_.isSet(scrollTime_)) {
        bool ok = false;
        const int seconds = parser_.value(scrollTime_).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600) return QStringLiteral("--scroll-time must be 1 to 3600 seconds");
        options.capture.scrollTimeLimit = std::chrono::seconds(seconds);
    }
    options.browser = parser_.value(browser_);
    options.timings = parser_.isSet(timings_);
    return std::nullopt;
}
