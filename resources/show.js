/*
 * Showing chosen elements alone, for Tessary's page-side instance: every
 * other element hidden, ancestors without their own painting (show), an
 * element over what lies below it (showBackdrop), as an opaque shape
 * (showShape), or one part of a box (showPart).
 */
(function (window) {
    'use strict';

    var side = window.Tessary.pageSide;
    var engine = side.engine;
    var ORIGINAL_STYLE = side.ORIGINAL_STYLE;
    var ANCESTOR_CLASS = side.ANCESTOR_CLASS;
    var tagOf = side.tagOf;
    var isHtmlElement = side.isHtmlElement;
    var computed = side.computed;
    var savedStyle = side.savedStyle;

    // An element's own painting as an opaque shape: where a backdrop filter
    // would show through it.
    var SHAPE_SUFFIX = 'backdrop-filter: none !important; -webkit-backdrop-filter: none !important; ' +
        'background-color: #000 !important;';

    // A box's painting in parts: the box alone (no outer shadow, no
    // background picture), its outer shadow alone (the page clips an outer
    // shadow to outside the border box, so a transparent box leaves it as it
    // was), and its background picture alone (clipped to inside the border,
    // which covers the picture where the page paints both).
    var BOX_ALONE_SUFFIX = 'box-shadow: none !important; background-image: none !important;';

    var FILL_ALONE_SUFFIX = BOX_ALONE_SUFFIX + ' border-color: transparent !important;';

    var BORDER_ALONE_SUFFIX = 'box-shadow: none !important; background: transparent none !important;';

    var SHADOW_ALONE_SUFFIX = 'background: transparent none !important; border-color: transparent !important;';

    var PICTURE_ALONE_SUFFIX = 'box-shadow: none !important; background-color: transparent !important; ' +
        'border-color: transparent !important; background-clip: padding-box !important;';

    // Hidden elements are hidden by visibility: hiding by opacity would give
    // every one a paint layer of its own, which makes every rendering of a
    // large page slow. Painting that sets its own visibility shows through
    // that, so the elements it belongs to are hidden by opacity too.
    var HIDDEN_SUFFIX = 'visibility: hidden !important; border-color: transparent !important;';

    var OPACITY_HIDDEN_SUFFIX = 'opacity: 0.0 !important;';

    var ANCESTOR_SUFFIX = 'background: none !important; color: transparent !important; ' +
        'border-color: transparent !important; outline-color: transparent !important; ' +
        'box-shadow: none !important; -webkit-box-shadow: none !important; text-shadow: none !important; ' +
        'border-image: none !important;';

    // Keeps the body's background from spreading over the whole canvas when
    // the document element, which normally paints the canvas, is only an
    // ancestor: a background image that paints nothing stops it.
    var ROOT_ANCESTOR_SUFFIX = 'background-image: linear-gradient(transparent, transparent) !important;';

    // Restyles the page so that only the given elements (none an ancestor of
    // another) paint: they get their saved style, their ancestors the
    // ancestor style, everything else on the stage is hidden. A style
    // attribute is only written when it changes.
    Tessary.prototype.hiddenStyle = function (el) {
        return savedStyle(el) + ';' + HIDDEN_SUFFIX + (this.hiddenByOpacity && this.hiddenByOpacity.has(el) ? OPACITY_HIDDEN_SUFFIX : '');
    };

    // Finds, once everything but the first elements shown is hidden, the
    // hidden elements whose painting shows all the same: elements whose
    // inside is not ours to style (SVG and MathML, shadow trees, custom
    // elements), those with a generated part or marker that sets its own
    // visibility, and those with a descendant we do not style that does (in
    // SVG, in options). From then on they are hidden by opacity as well.
    Tessary.prototype.hideWhatShowsThrough = function () {
        var self = this;
        var view = this.doc.defaultView;
        var found = new Set();
        var listed = new Set(this.elements);
        var hidden = function (el) { return (el.getAttribute('style') || '').indexOf(HIDDEN_SUFFIX) !== -1; };
        var shows = function (el, pseudo) { return view.getComputedStyle(el, pseudo).visibility === 'visible'; };
        this.elements.forEach(function (el) {
            if (!hidden(el)) return;
            var tag = tagOf(el);
            if (!isHtmlElement(el) || el.shadowRoot || tag.indexOf('-') !== -1 || shows(el, '::before') || shows(el, '::after') ||
                (computed(el).display === 'list-item' && shows(el, '::marker'))) found.add(el);
        });
        var all = this.doc.getElementsByTagName('*');
        for (var i = 0; i < all.length; i++) {
            var el = all[i];
            if (listed.has(el) || computed(el).visibility !== 'visible') continue;
            var owner = el.parentElement;
            while (owner && !listed.has(owner)) owner = owner.parentElement;
            if (owner && hidden(owner)) found.add(owner);
        }
        this.hiddenByOpacity = found;
        found.forEach(function (el) { el.setAttribute('style', self.hiddenStyle(el)); });
    };

    Tessary.prototype.show = function (indices) {
        var styles = new Map();
        var i;
        for (i = 0; i < this.stage.length; i++) styles.set(this.stage[i], this.hiddenStyle(this.stage[i]));
        var stage = [];
        var members = new Set();
        var ancestors = new Set();
        for (i = 0; i < indices.length; i++) {
            var el = this.elements[indices[i]];
            engine.removeCssClass(el, ANCESTOR_CLASS);
            styles.set(el, savedStyle(el));
            stage.push(el);
            members.add(el);
            for (var a = el.parentElement; a && !ancestors.has(a); a = a.parentElement) ancestors.add(a);
        }
        var html = this.doc.documentElement;
        var rootSuffix = this.rootPaintsCanvas ? ROOT_ANCESTOR_SUFFIX : '';
        ancestors.forEach(function (anc) {
            if (members.has(anc)) return;
            styles.set(anc, savedStyle(anc) + ';' + ANCESTOR_SUFFIX + (anc === html ? rootSuffix : ''));
            engine.addCssClass(anc, ANCESTOR_CLASS);
            stage.push(anc);
        });
        styles.forEach(function (value, element) {
            if (element.getAttribute('style') !== value) element.setAttribute('style', value);
        });
        this.stage = stage;
        if (!this.hiddenByOpacity) this.hideWhatShowsThrough();
    };

    // Restyles the page so that it shows what lies under the element and the
    // element itself, as the page does: the elements that paint below it
    // (`below`) in the page's own style, the element in its saved style,
    // ancestors of those that paint above it without their own painting,
    // everything else hidden.
    Tessary.prototype.showBackdrop = function (index, below) {
        var self = this;
        var target = this.elements[index];
        var styles = new Map();
        this.elements.forEach(function (el) { styles.set(el, self.hiddenStyle(el)); });
        var painting = new Set();
        below.forEach(function (i) {
            var el = self.elements[i];
            painting.add(el);
            styles.set(el, el.getAttribute(ORIGINAL_STYLE) || '');
        });
        painting.add(target);
        styles.set(target, savedStyle(target));
        var html = this.doc.documentElement;
        var rootSuffix = this.rootPaintsCanvas ? ROOT_ANCESTOR_SUFFIX : '';
        painting.forEach(function (el) {
            engine.removeCssClass(el, ANCESTOR_CLASS);
            for (var a = el.parentElement; a; a = a.parentElement) {
                if (painting.has(a) || !styles.has(a)) continue;
                styles.set(a, savedStyle(a) + ';' + ANCESTOR_SUFFIX + (a === html ? rootSuffix : ''));
                engine.addCssClass(a, ANCESTOR_CLASS);
            }
        });
        var stage = [];
        styles.forEach(function (value, element) {
            if (element.getAttribute('style') !== value) element.setAttribute('style', value);
            stage.push(element);
        });
        this.stage = stage;
    };

    // Shows the element alone as an opaque shape (see SHAPE_SUFFIX).
    Tessary.prototype.showShape = function (index) {
        this.show([index]);
        var el = this.elements[index];
        el.setAttribute('style', savedStyle(el) + ';' + SHAPE_SUFFIX);
    };

    // Restyles shown elements to paint one part of their box: 'boxAlone',
    // 'fillAlone', 'borderAlone', 'shadowAlone' or 'pictureAlone'.
    Tessary.prototype.showPart = function (indices, part) {
        var suffix = {boxAlone: BOX_ALONE_SUFFIX, fillAlone: FILL_ALONE_SUFFIX, borderAlone: BORDER_ALONE_SUFFIX,
            shadowAlone: SHADOW_ALONE_SUFFIX, pictureAlone: PICTURE_ALONE_SUFFIX}[part];
        for (var i = 0; i < indices.length; i++) {
            var el = this.elements[indices[i]];
            el.setAttribute('style', savedStyle(el) + ';' + suffix);
        }
    };
})(window);
