/*
 * Where elements paint, for Tessary's page-side instance: every element's
 * box and the area it paints, measured once before anything is hidden
 * (measureAll), and one element's bounds as it is shown (showAndMeasure).
 */
(function (window) {
    'use strict';

    var side = window.Tessary.pageSide;
    var $ = side.$;
    var WRAPPER_TAG = side.WRAPPER_TAG;
    var tagOf = side.tagOf;
    var isHtmlElement = side.isHtmlElement;
    var computed = side.computed;
    var truncate = side.truncate;
    var hasBackdropFilter = side.hasBackdropFilter;
    var transparentColor = side.transparentColor;
    var hasGeneratedContent = side.hasGeneratedContent;
    var rotatedOrSkewed = side.rotatedOrSkewed;

    function lengths(text) {
        var out = [];
        var re = /(-?\d*\.?\d+(?:e-?\d+)?)px/g;
        var m;
        while ((m = re.exec(text)) !== null) out.push(parseFloat(m[1]));
        return out;
    }

    // Splits a computed list such as box-shadow at the commas outside parentheses.
    function splitList(text) {
        var parts = [];
        var depth = 0;
        var start = 0;
        for (var i = 0; i < text.length; i++) {
            var c = text.charAt(i);
            if (c === '(') depth++;
            else if (c === ')') depth--;
            else if (c === ',' && depth === 0) {
                parts.push(text.slice(start, i));
                start = i + 1;
            }
        }
        parts.push(text.slice(start));
        return parts;
    }

    function shadowReach(list, withSpread) {
        if (!list || list === 'none') return 0;
        var reach = 0;
        splitList(list).forEach(function (shadow) {
            if (/\binset\b/.test(shadow)) return;
            var v = lengths(shadow);
            var offset = Math.max(Math.abs(v[0] || 0), Math.abs(v[1] || 0));
            reach = Math.max(reach, offset + 1.5 * (v[2] || 0) + (withSpread ? (v[3] || 0) : 0));
        });
        return reach;
    }

    // How far an element's filter paints beyond its box. An SVG filter's
    // region reaches a tenth of the box beyond it unless it says otherwise.
    function filterReach(filter, el) {
        if (!filter || filter === 'none') return 0;
        var reach = 0;
        if (/url\(/.test(filter)) {
            var box = el.getBoundingClientRect();
            reach += 0.1 * Math.max(box.width, box.height);
        }
        var blur = /blur\(([^)]*)\)/g;
        var m;
        while ((m = blur.exec(filter)) !== null) reach += 3 * (lengths(m[1])[0] || 0);
        var drop = /drop-shadow\(((?:[^()]|\([^)]*\))*)\)/g;
        while ((m = drop.exec(filter)) !== null) {
            var v = lengths(m[1]);
            reach += Math.max(Math.abs(v[0] || 0), Math.abs(v[1] || 0)) + 3 * (v[2] || 0);
        }
        return reach;
    }

    // The blur and drop-shadow reach of the filters of an element and its
    // ancestors; `memo` (a Map, optional) keeps each element's sum so that a
    // whole-document pass visits every ancestor once.
    function ancestorFilterReach(el, memo) {
        if (!el || el.nodeType !== 1) return 0;
        if (memo && memo.has(el)) return memo.get(el);
        var reach = filterReach(computed(el).filter, el) + ancestorFilterReach(el.parentElement, memo);
        if (memo) memo.set(el, reach);
        return reach;
    }

    var inkCanvas = null;

    // How far the ink of a text wrapper's glyphs reaches beyond its line
    // boxes, measured in its font: overhanging glyphs, and the last glyph of
    // a line when negative letter spacing pulls the box in under it.
    function inkOverhang(el, cs) {
        var text = el.textContent;
        if (!text) return 0;
        if (!inkCanvas) inkCanvas = el.ownerDocument.createElement('canvas');
        var g = inkCanvas.getContext('2d');
        g.font = cs.font;
        if ('letterSpacing' in g) g.letterSpacing = cs.letterSpacing === 'normal' ? '0px' : cs.letterSpacing;
        var m = g.measureText(text);
        var spacing = parseFloat(cs.letterSpacing) || 0;
        var over = Math.max(0, m.actualBoundingBoxLeft, m.actualBoundingBoxRight - m.width,
            m.actualBoundingBoxAscent - m.fontBoundingBoxAscent, m.actualBoundingBoxDescent - m.fontBoundingBoxDescent);
        return Math.ceil(over + Math.max(0, -spacing));
    }

    // Whether text in the element may carry a line of decoration: its own
    // or one an ancestor draws through its descendants' text.
    function decorated(el, memo) {
        if (!el || el.nodeType !== 1) return false;
        if (memo && memo.has(el)) return memo.get(el);
        var line = computed(el).textDecorationLine;
        var answer = (line && line !== 'none') || decorated(el.parentElement, memo);
        if (memo) memo.set(el, answer);
        return answer;
    }

    // How far a text wrapper's painting reaches beyond its line boxes: the
    // ink of its glyphs, a decoration line placed off the text, and the
    // slant of italic glyphs where a line breaks inside it (only the ends of
    // the whole text are measured).
    function textReach(el, cs, memo) {
        var size = parseFloat(cs.fontSize) || 16;
        var reach = inkOverhang(el, cs);
        if (decorated(el, memo && memo.decorations)) {
            var offset = parseFloat(cs.textUnderlineOffset) || 0;
            var thickness = parseFloat(cs.textDecorationThickness) || 0;
            reach = Math.max(reach, Math.abs(offset) + thickness + 2);
        }
        if (cs.fontStyle !== 'normal') reach = Math.max(reach, 0.3 * size);
        return reach;
    }

    function paintOverflow(el, memo) {
        var cs = computed(el);
        var reach = shadowReach(cs.boxShadow, true);
        reach = Math.max(reach, shadowReach(cs.textShadow, false));
        if (cs.outlineStyle !== 'none') reach = Math.max(reach, (parseFloat(cs.outlineWidth) || 0) + Math.max(0, parseFloat(cs.outlineOffset) || 0));
        var outset = lengths(cs.borderImageOutset || '');
        if (cs.borderImageSource !== 'none') reach = Math.max(reach, Math.max.apply(null, outset.concat([0])));
        var filters = ancestorFilterReach(el, memo && memo.filters);
        if (tagOf(el) === WRAPPER_TAG) reach = Math.max(reach, textReach(el, cs, memo));
        return reach + filters;
    }

    // Elements whose rendering differs in company, or that may paint far
    // outside their box: they are rendered alone, never batched with others.
    // Each rule names why.
    var RENDER_ALONE_RULES = [
        {name: 'root', test: function (el) { return el === el.ownerDocument.documentElement || tagOf(el) === 'BODY'; }},
        {name: 'svg root', test: function (el) { return el.tagName.toLowerCase() === 'svg'; }},
        {name: 'loose pseudo-element', test: function (el) { return hasLoosePseudoElement(el); }},
        {name: 'rotated, skewed or 3D', test: function (el, memo) { return rotatedOrSkewed(el, memo); }},
        {name: 'backdrop filter', test: function (el) { return hasBackdropFilter(computed(el)); }}
    ];

    function hasLoosePseudoElement(el) {
        var view = el.ownerDocument.defaultView;
        var pseudos = ['::before', '::after'];
        for (var i = 0; i < pseudos.length; i++) {
            var ps = view.getComputedStyle(el, pseudos[i]);
            if (!ps || ps.content === 'none' || ps.content === 'normal') continue;
            if (ps.position === 'absolute' || ps.position === 'fixed' || ps.cssFloat !== 'none') return true;
            if (ps.transform !== 'none' || (ps.translate || 'none') !== 'none' || (ps.rotate || 'none') !== 'none') return true;
            if (/-/.test(ps.marginLeft + ps.marginRight + ps.marginTop + ps.marginBottom + ps.textIndent)) return true;
        }
        return false;
    }

    // Elements that paint something of their own whatever their style says:
    // replaced and form elements, and those whose inside lives elsewhere.
    var ALWAYS_PAINTS = {IMG: 1, VIDEO: 1, CANVAS: 1, IFRAME: 1, EMBED: 1, OBJECT: 1, AUDIO: 1, INPUT: 1,
        TEXTAREA: 1, SELECT: 1, BUTTON: 1, METER: 1, PROGRESS: 1, DIALOG: 1, DETAILS: 1, SUMMARY: 1,
        MARQUEE: 1, FIELDSET: 1, LEGEND: 1};

    // Whether an element's own painting (not its children's: its text is
    // in wrappers of its own) is certainly nothing: no background, border,
    // shadow, outline, marker, generated content, scroll bar, ellipsis or
    // embedded content. When in doubt it paints.
    function paintsNothing(el, cs) {
        if (!isHtmlElement(el)) return false;
        // The root paints the page's background: its own, else the body's.
        var body = el.ownerDocument.body;
        if (el === el.ownerDocument.documentElement && body && body !== el) {
            var bs = computed(body);
            if (!transparentColor(bs.backgroundColor) || bs.backgroundImage !== 'none') return false;
        }
        var tag = tagOf(el);
        if (tag === WRAPPER_TAG || ALWAYS_PAINTS[tag] || tag.indexOf('-') !== -1 || el.shadowRoot || el.hasAttribute('popover')) return false;
        if (!transparentColor(cs.backgroundColor) || cs.backgroundImage !== 'none') return false;
        var sides = ['Top', 'Right', 'Bottom', 'Left'];
        for (var i = 0; i < sides.length; i++) {
            var style = cs['border' + sides[i] + 'Style'];
            if (style !== 'none' && style !== 'hidden' && parseFloat(cs['border' + sides[i] + 'Width']) > 0) return false;
        }
        if (cs.borderImageSource !== 'none' || cs.boxShadow !== 'none') return false;
        if (cs.outlineStyle !== 'none' && parseFloat(cs.outlineWidth) > 0) return false;
        if ((cs.backdropFilter || 'none') !== 'none' || (cs.webkitBackdropFilter || 'none') !== 'none') return false;
        if ((cs.webkitBoxReflect || 'none') !== 'none' || (cs.appearance || 'none') !== 'none') return false;
        if (cs.content && cs.content !== 'normal' && cs.content !== 'none') return false;
        if (cs.display === 'list-item' && (cs.listStyleType !== 'none' || cs.listStyleImage !== 'none')) return false;
        if (hasGeneratedContent(el)) return false;
        if (cs.columnRuleStyle !== 'none' && parseFloat(cs.columnRuleWidth) > 0) return false;
        if ((cs.textOverflow || 'clip') !== 'clip' || (cs.resize || 'none') !== 'none') return false;
        if (cs.overflowX === 'scroll' || cs.overflowY === 'scroll') return false;
        if ((cs.overflowX === 'auto' || cs.overflowY === 'auto') &&
            (el.scrollHeight > el.clientHeight || el.scrollWidth > el.clientWidth)) return false;
        for (var n = el.firstChild; n; n = n.nextSibling) {
            if (n.nodeType === 3 && /\S/.test(n.data)) return false;
        }
        return true;
    }

    // Whether where an element paints follows the scroll position: it or an
    // ancestor is fixed or sticky, or its background is fixed to the
    // viewport. `memo` (a Map, optional) keeps each element's answer.
    function pinnedToViewport(el, memo) {
        if (!el || el.nodeType !== 1) return false;
        if (memo && memo.has(el)) return memo.get(el);
        var cs = computed(el);
        var answer = cs.position === 'fixed' || cs.position === 'sticky' || /fixed/.test(cs.backgroundAttachment) ||
            pinnedToViewport(el.parentElement, memo);
        if (memo) memo.set(el, answer);
        return answer;
    }

    // The block whose ::first-letter a text wrapper's text may start:
    // the nearest ancestor that is not inline.
    function enclosingBlock(el) {
        var block = el.parentElement;
        while (block && /^(inline|contents)$/.test(computed(block).display)) block = block.parentElement;
        return block;
    }

    // Whether a block's ::first-letter paints beyond the letter's place in
    // the line: floated, in a font size of its own, with a background,
    // padding or border. `memo` (a Map) keeps each block's answer.
    function styledFirstLetter(block, memo) {
        if (memo.has(block)) return memo.get(block);
        var ps = block.ownerDocument.defaultView.getComputedStyle(block, '::first-letter');
        var bs = computed(block);
        var answer = ps.cssFloat !== 'none' || ps.fontSize !== bs.fontSize || !transparentColor(ps.backgroundColor) ||
            ps.backgroundImage !== 'none' || ['Top', 'Right', 'Bottom', 'Left'].some(function (side) {
                return parseFloat(ps['padding' + side]) > 0 || parseFloat(ps['border' + side + 'Width']) > 0;
            });
        memo.set(block, answer);
        return answer;
    }

    // Where a styled first letter of the text wrapper paints (its letter
    // with the padding and border around it), in viewport coordinates; null
    // when the wrapper does not hold a styled first letter. A floated one
    // lies outside the wrapper's lines, and may reach below its block.
    function firstLetterRect(el, memo) {
        var block = enclosingBlock(el);
        if (!block || block.getElementsByTagName(WRAPPER_TAG)[0] !== el || !styledFirstLetter(block, memo)) return null;
        var text = el.firstChild;
        if (!text || text.nodeType !== 3) return null;
        var start = text.data.search(/\S/);
        if (start < 0) return null;
        // Punctuation before the letter belongs to it.
        var end = start;
        while (end < text.data.length && /[\p{P}\s]/u.test(text.data.charAt(end))) end++;
        var range = el.ownerDocument.createRange();
        range.setStart(text, start);
        range.setEnd(text, Math.min(text.data.length, end + 1));
        var r = range.getBoundingClientRect();
        var ps = block.ownerDocument.defaultView.getComputedStyle(block, '::first-letter');
        var grow = function (side) { return (parseFloat(ps['padding' + side]) || 0) + (parseFloat(ps['border' + side + 'Width']) || 0); };
        return {left: r.left - grow('Left'), top: r.top - grow('Top'), right: r.right + grow('Right'), bottom: r.bottom + grow('Bottom')};
    }

    // Border box (cut toward zero) and how far the element paints beyond it:
    // shadows, outline, filters of the element and its ancestors.
    Tessary.prototype.bounds = function (index) {
        var el = this.elements[index];
        var r = el.getBoundingClientRect();
        var sx = window.scrollX || 0;
        var sy = window.scrollY || 0;
        return {
            x: truncate(r.left + sx), y: truncate(r.top + sy),
            width: truncate(r.width), height: truncate(r.height),
            overflow: paintOverflow(el)
        };
    };

    // Where each element paints, measured once with every element in its
    // original style: the border box grown by what it paints beyond it,
    // with a small guard, in page pixels. Elements without a box, with no
    // area and nothing else to paint, or whose own painting is nothing at
    // all, are marked empty.
    Tessary.prototype.measureAll = function () {
        var out = [];
        var paintMemo = {filters: new Map(), decorations: new Map()};
        var transformMemo = new Map();
        var pinnedMemo = new Map();
        var firstLetterMemo = new Map();
        var sx = window.scrollX || 0;
        var sy = window.scrollY || 0;
        for (var i = 0; i < this.elements.length; i++) {
            var el = this.elements[i];
            var rects = el.getClientRects();
            var r = el.getBoundingClientRect();
            var cs = computed(el);
            var marker = cs.display === 'list-item' && cs.listStyleType !== 'none';
            var empty = rects.length === 0 || (r.width * r.height === 0 && !marker && !hasGeneratedContent(el)) ||
                paintsNothing(el, cs);
            var alone = null;
            for (var k = 0; k < RENDER_ALONE_RULES.length && !alone; k++) {
                if (RENDER_ALONE_RULES[k].test(el, transformMemo)) alone = RENDER_ALONE_RULES[k].name;
            }
            var overflow = paintOverflow(el, paintMemo);
            var reach = overflow + 2;
            var size = parseFloat(cs.fontSize) || 16;
            var left = reach + (marker ? 3 * size : 0);
            var extent = {left: r.left - left, top: r.top - reach, right: r.right + reach, bottom: r.bottom + reach};
            var letter = tagOf(el) === WRAPPER_TAG ? firstLetterRect(el, firstLetterMemo) : null;
            if (letter) {
                extent = {left: Math.min(extent.left, letter.left - reach), top: Math.min(extent.top, letter.top - reach),
                    right: Math.max(extent.right, letter.right + reach), bottom: Math.max(extent.bottom, letter.bottom + reach)};
            }
            out.push({
                index: i,
                empty: empty,
                alone: alone,
                pinned: pinnedToViewport(el, pinnedMemo),
                box: {x: r.left + sx, y: r.top + sy, width: r.width, height: r.height},
                extent: {x: extent.left + sx, y: extent.top + sy, width: extent.right - extent.left, height: extent.bottom - extent.top},
                overflow: overflow
            });
        }
        return out;
    };

    // One round trip per element: show it alone, then report its bounds and,
    // when asked, its text.
    Tessary.prototype.showAndMeasure = function (index, withText) {
        this.show([index]);
        return {bounds: this.bounds(index), text: withText ? this.textFactsOf(index) : null};
    };

    side.paintsNothing = paintsNothing;
})(window);
