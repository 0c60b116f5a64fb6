/*
 * The elements that become layers, for Tessary's page-side instance: wraps
 * the page's text, walks the elements from the root and reports what the
 * native side needs to build and order each one's layer (createLayers).
 */
(function (window) {
    'use strict';

    var side = window.Tessary.pageSide;
    var $ = side.$;
    var SAVED_STYLE = side.SAVED_STYLE;
    var tagOf = side.tagOf;
    var isHtmlElement = side.isHtmlElement;
    var computed = side.computed;
    var truncate = side.truncate;
    var hasBackdropFilter = side.hasBackdropFilter;

    // Elements that get no layer; their inside is not visited either.
    var IGNORED_TAGS = {OPTION: 1, SCRIPT: 1, STYLE: 1, META: 1, LINK: 1, TITLE: 1, HEAD: 1, NOSCRIPT: 1, BR: 1};

    // Elements that paint their inside themselves, as one widget: their
    // children get no layers of their own and follow their visibility.
    var WIDGET_TAGS = {SELECT: 1};

    // Elements whose children paint in reverse order in our layers.
    var REVERSED_CHILDREN_TAGS = {TABLE: 1, TBODY: 1, THEAD: 1, TFOOT: 1, TR: 1};

    // Whether a computed style makes its element a stacking context.
    function formsStackingContext(el, cs, zApplies) {
        if (el === el.ownerDocument.documentElement) return true;
        if (zApplies && cs.zIndex !== 'auto') return true;
        if (cs.position === 'fixed' || cs.position === 'sticky') return true;
        if (parseFloat(cs.opacity) < 1) return true;
        if (cs.transform !== 'none' || cs.filter !== 'none' || cs.perspective !== 'none') return true;
        if ((cs.backdropFilter || 'none') !== 'none' || (cs.webkitBackdropFilter || 'none') !== 'none') return true;
        if (cs.clipPath !== 'none' || (cs.maskImage || cs.webkitMaskImage || 'none') !== 'none') return true;
        if (cs.mixBlendMode !== 'normal' || cs.isolation === 'isolate') return true;
        if ((cs.translate || 'none') !== 'none' || (cs.rotate || 'none') !== 'none' || (cs.scale || 'none') !== 'none') return true;
        if (/\b(opacity|transform|filter|perspective|isolation|mix-blend-mode|z-index)\b/.test(cs.willChange)) return true;
        if (/\b(layout|paint|strict|content)\b/.test(cs.contain)) return true;
        if (/\b(size|inline-size)\b/.test(cs.containerType || '')) return true;
        if (cs.transformStyle === 'preserve-3d') return true;
        return false;
    }

    function zIndexApplies(el, cs) {
        if (cs.position !== 'static') return true;
        var parent = el.parentElement;
        if (!parent) return false;
        var d = computed(parent).display;
        return /flex|grid/.test(d);
    }

    // The name of an element's layer: "text" for text wrappers, "body", the
    // id, or the tag with up to three of its classes (div.nav.main.wide).
    function layerName(el) {
        var name = el.tagName.toLowerCase();
        if (name === 'tstext') return 'text';
        if (name === 'body') return name;
        if (isHtmlElement(el) && el.id) return el.id;
        var cls = el.getAttribute('class') || '';
        if (!cls) return name;
        var parts = cls.trim().split(' ').filter(function (p) { return p.length > 0; }).slice(0, 3);
        return name + parts.map(function (p) { return '.' + p; }).join('');
    }

    Tessary.prototype.rootElement = function () {
        var html = this.doc.documentElement;
        var background = computed(html).background;
        if (!this.doc.body || (background && background.indexOf('rgba(0, 0, 0, 0) none') === -1)) return html;
        return this.doc.body;
    };

    // Saves the element's style before the capture touches it and reports
    // what the native side needs to build and order its layer.
    Tessary.prototype.describe = function (el, parentIndex) {
        var cs = computed(el);
        var style = el.getAttribute('style') || '';
        // Opacity and blending belong to the layer: the element paints
        // without them, whatever the page's own !important rules say.
        el.setAttribute(SAVED_STYLE, style + ';color:' + cs.color + ';opacity:1.0 !important;text-shadow:' + cs.textShadow +
            ';mix-blend-mode:normal !important;');
        var zApplies = zIndexApplies(el, cs);
        var zAuto = !zApplies || cs.zIndex === 'auto';
        var index = this.elements.push(el) - 1;
        return {
            index: index,
            parent: parentIndex,
            tag: tagOf(el),
            name: layerName(el),
            opacity: parseFloat(cs.opacity),
            zIndex: zAuto ? 0 : truncate(cs.zIndex),
            zIndexAuto: zAuto,
            stackingContext: formsStackingContext(el, cs, zApplies),
            positioned: cs.position !== 'static',
            html: isHtmlElement(el),
            blendMode: cs.mixBlendMode || 'normal',
            backdropFilter: hasBackdropFilter(cs)
        };
    };

    Tessary.prototype.walk = function (el, parentIndex, records, visited) {
        visited.push(el);
        if (IGNORED_TAGS[tagOf(el)]) return;
        var record = this.describe(el, parentIndex);
        records.push(record);
        if (!record.html || WIDGET_TAGS[tagOf(el)]) return;
        var reversed = !!REVERSED_CHILDREN_TAGS[tagOf(el)];
        for (var k = 0; k < el.children.length; k++) {
            var n = el.children.length;
            this.walk(el.children[reversed ? n - 1 - k : k], record.index, records, visited);
        }
    };

    // Wraps the text, walks the elements from the root element and arms the
    // stage with everything visited, so the first show hides it all. Returns
    // one record per layer, in walk order.
    Tessary.prototype.createLayers = function () {
        var root = this.rootElement();
        this.injectCss();
        this.keepResourcesVisible();
        this.wrapTextNodesWithElementNodes(root);
        var html = this.doc.documentElement;
        var htmlStyle = computed(html);
        this.rootPaintsCanvas = htmlStyle.backgroundImage !== 'none' || !/^(transparent|rgba\(0, 0, 0, 0\))$/.test(htmlStyle.backgroundColor);
        var records = [];
        var visited = [];
        this.walk(root, -1, records, visited);
        this.stage = visited;
        return records;
    };

    side.formsStackingContext = formsStackingContext;
})(window);
