/*
 * What text layers and shape layers need of an element, for Tessary's
 * page-side instance: a text wrapper's text, lines, font and colours
 * (textFacts), and a plain box's background, border, radii and shadow
 * (boxFacts).
 */
(function (window) {
    'use strict';

    var side = window.Tessary.pageSide;
    var $ = side.$;
    var WRAPPER_TAG = side.WRAPPER_TAG;
    var tagOf = side.tagOf;
    var isHtmlElement = side.isHtmlElement;
    var computed = side.computed;
    var transparentColor = side.transparentColor;
    var hasGeneratedContent = side.hasGeneratedContent;
    var rotatedOrSkewed = side.rotatedOrSkewed;

    // What a text layer needs of a text wrapper; null for anything else.
    Tessary.prototype.textFactsOf = function (index) {
        var el = this.elements[index];
        if (tagOf(el) !== WRAPPER_TAG) return null;
        var text = el.innerText;
        if (!text) return null;
        var lines = el.getClientRects();
        if (!lines || lines.length === 0) return null;
        var box = el.getBoundingClientRect();
        var sx = window.scrollX || 0;
        var sy = window.scrollY || 0;
        var cs = computed(el);
        var rects = [];
        for (var i = 0; i < lines.length; i++) rects.push({x: lines[i].left + sx, y: lines[i].top + sy, width: lines[i].width, height: lines[i].height});
        return {
            text: text,
            lines: rects,
            box: {x: box.left + sx, y: box.top + sy, width: box.width, height: box.height},
            color: cs.color,
            lineHeight: cs.lineHeight,
            fontSize: parseFloat(cs.fontSize),
            fontFamily: cs.fontFamily,
            textAlign: cs.textAlign,
            direction: cs.direction,
            letterSpacing: cs.letterSpacing,
            // The wrapper carries the lines its text draws (see decorationFor).
            decorationLine: cs.textDecorationLine,
            textTransform: cs.textTransform,
            fontVariantCaps: cs.fontVariantCaps
        };
    };

    // Elements whose own painting never is a plain box. A button is not
    // among them: styled, it paints its box like any element (its label is
    // text of its own), and a native one's outset border keeps it a picture.
    var NOT_A_BOX = {HTML: 1, BODY: 1, IMG: 1, VIDEO: 1, CANVAS: 1, IFRAME: 1, INPUT: 1, TEXTAREA: 1, SELECT: 1,
        OBJECT: 1, EMBED: 1, AUDIO: 1, METER: 1, PROGRESS: 1};

    // A corner's radii in pixels: a computed "<h> [<v>]" of lengths or
    // percentages of the box's width and height.
    function cornerRadius(value, width, height) {
        var parts = (value || '0px').trim().split(/\s+/);
        function resolve(part, side) {
            var n = parseFloat(part) || 0;
            return /%$/.test(part) ? n * side / 100 : n;
        }
        return [resolve(parts[0], width), resolve(parts[1] || parts[0], height)];
    }

    // Whether an element's own painting includes a box: a background, a
    // visible border on some side, or a shadow.
    function paintsBox(cs) {
        if (!transparentColor(cs.backgroundColor) || cs.backgroundImage !== 'none' || cs.boxShadow !== 'none') return true;
        return ['Top', 'Right', 'Bottom', 'Left'].some(function (side) {
            return (parseFloat(cs['border' + side + 'Width']) || 0) > 0 && cs['border' + side + 'Style'] !== 'none' &&
                cs['border' + side + 'Style'] !== 'hidden' && !transparentColor(cs['border' + side + 'Color']);
        });
    }

    // What a shape layer needs of an element whose own painting is a box:
    // for a plain box, a background colour or one gradient, one border
    // width, style and colour on all sides (or on one side alone, named by
    // borderSide), at most an outer shadow, and
    // nothing else that paints beyond or changes the box; {plain: false}
    // for a box with more to it; null for an element that paints no box.
    Tessary.prototype.boxFactsOf = function (index) {
        var el = this.elements[index];
        if (!isHtmlElement(el) || tagOf(el) === WRAPPER_TAG || tagOf(el) === 'HTML' || tagOf(el) === 'BODY') return null;
        var cs = computed(el);
        if (!paintsBox(cs)) return null;
        var r = el.getBoundingClientRect();
        if (r.width <= 0 || r.height <= 0) return null;
        var plain = !NOT_A_BOX[tagOf(el)] &&
            (cs.backgroundImage === 'none' || plainGradient(cs) || pictureOnly(cs)) && cs.boxShadow.indexOf('inset') < 0 && cs.transform === 'none' &&
            (cs.rotate || 'none') === 'none' && (cs.scale || 'none') === 'none' && (cs.translate || 'none') === 'none' &&
            cs.filter === 'none' && (cs.backdropFilter || 'none') === 'none' && cs.clipPath === 'none' &&
            (cs.maskImage || cs.webkitMaskImage || 'none') === 'none' && cs.borderImageSource === 'none' &&
            (cs.outlineStyle === 'none' || parseFloat(cs.outlineWidth) === 0) && cs.mixBlendMode === 'normal' &&
            !(cs.display === 'list-item' && cs.listStyleType !== 'none') && !hasGeneratedContent(el) &&
            !rotatedOrSkewed(el);
        if (!plain) return {plain: false};
        // One border on all sides, or on one side alone (a rule).
        var sides = ['Top', 'Right', 'Bottom', 'Left'];
        var widths = sides.map(function (side) { return parseFloat(cs['border' + side + 'Width']) || 0; });
        var bordered = sides.filter(function (side, i) { return widths[i] > 0; });
        var uniform = widths.every(function (w) { return w === widths[0]; });
        if (!uniform && bordered.length !== 1) return {plain: false};
        var first = bordered.length ? bordered[0] : 'Top';
        for (var i = 0; i < bordered.length; i++) {
            if (cs['border' + bordered[i] + 'Style'] !== 'solid' || cs['border' + bordered[i] + 'Color'] !== cs['border' + first + 'Color'])
                return {plain: false};
        }
        var corners = [cs.borderTopLeftRadius, cs.borderTopRightRadius, cs.borderBottomRightRadius, cs.borderBottomLeftRadius];
        return {
            plain: true,
            box: {x: r.left + (window.scrollX || 0), y: r.top + (window.scrollY || 0), width: r.width, height: r.height},
            background: cs.backgroundColor,
            backgroundImage: pictureOnly(cs) ? 'none' : cs.backgroundImage,
            picture: pictureOnly(cs),
            shadow: cs.boxShadow !== 'none',
            borderWidth: widths[sides.indexOf(first)],
            borderColor: cs['border' + first + 'Color'],
            borderSide: uniform ? '' : first.toLowerCase(),
            radii: corners.map(function (c) { return cornerRadius(c, r.width, r.height); })
        };
    };

    // Whether the background's images are all pictures (no gradients), which
    // are rendered as a layer of their own above the box.
    function pictureOnly(cs) {
        return /^url\(/.test(cs.backgroundImage) && !/gradient\(/.test(cs.backgroundImage);
    }

    // Whether the background is one gradient laid once over the box: the
    // gradient's own terms are read by the capture.
    function plainGradient(cs) {
        return /^(linear|radial)-gradient\(/.test(cs.backgroundImage) &&
            /^auto( auto)?$/.test(cs.backgroundSize) && cs.backgroundPosition === '0% 0%' &&
            cs.backgroundClip === 'border-box' && cs.backgroundAttachment === 'scroll';
    }

    Tessary.prototype.boxFacts = function (indices) {
        var self = this;
        return indices.map(function (i) { return self.boxFactsOf(i); });
    };

    Tessary.prototype.textFacts = function (indices) {
        var self = this;
        return indices.map(function (i) { return self.textFactsOf(i); });
    };
})(window);
