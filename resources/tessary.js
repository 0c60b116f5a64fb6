/*
 * Tessary's page-side code. Evaluated once per document, right after our own
 * copy of jQuery, which it takes over at once: the page gets its own jQuery
 * and $ back.
 *
 * It defines the jQuery plug-in disable_transitions and the constructor
 * Tessary, whose single instance Tessary.install() puts into
 * window.__hw_RkBa5J__. The instance
 * prepares the page (refuses framesets, stops timers, unbinds handlers,
 * switches transitions off), builds the list of elements that become layers
 * and switches the page so that only chosen elements paint. The native side
 * calls its methods with batched arguments and gets plain JSON back.
 */
(function (window) {
    'use strict';

    var FRAMES_MESSAGE = 'This page uses frames. Frames are outdated and their usage is strongly discouraged. ' +
        'They are also not part of HTML5 because using them damages usability and accessibility. ' +
        'Therefore capturing pages with framesets is not supported.';
    var SAVED_STYLE = 'ts-RxN4H-original-css';
    // The style attribute as the page had it, for elements shown as a backdrop.
    var ORIGINAL_STYLE = 'ts-RxN4H-page-css';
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
    var IMAGE_ALONE_SUFFIX = 'box-shadow: none !important; background-color: transparent !important; ' +
        'border-color: transparent !important; background-clip: padding-box !important;';
    var ANCESTOR_CLASS = 'ts-RxN4H-parent';
    var WRAPPER_TAG = 'TSTEXT';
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
    var TRANSITIONS_OFF = ';-webkit-transition:none 0s ease 0s !important; transition:none 0s ease 0s !important;';

    // Elements that get no layer; their inside is not visited either.
    var IGNORED_TAGS = {OPTION: 1, SCRIPT: 1, STYLE: 1, META: 1, LINK: 1, TITLE: 1, HEAD: 1, NOSCRIPT: 1, BR: 1};
    // Elements that paint their inside themselves, as one widget: their
    // children get no layers of their own and follow their visibility.
    var WIDGET_TAGS = {SELECT: 1};
    // Elements whose children paint in reverse order in our layers.
    var REVERSED_CHILDREN_TAGS = {TABLE: 1, TBODY: 1, THEAD: 1, TFOOT: 1, TR: 1};
    // Text inside these is not laid out as page text; it is never wrapped.
    var UNWRAPPABLE_PARENTS = {TEXTAREA: 1, OPTION: 1, SCRIPT: 1, STYLE: 1, TITLE: 1, NOSCRIPT: 1, TEMPLATE: 1,
        SELECT: 1, OPTGROUP: 1, IFRAME: 1, CANVAS: 1, VIDEO: 1, AUDIO: 1, OBJECT: 1};

    var $ = window.jQuery.noConflict(true);
    // Style operations shared with the engine (addCssClass, removeCssClass).
    var engine = window.__ts_RxN4H_engine;

    $.fn.disable_transitions = function () {
        return this.each(function () {
            var old = this.getAttribute('style') || '';
            this.setAttribute('style', old + TRANSITIONS_OFF);
        });
    };

    // The element's tag in capitals, as HTML documents give it; XHTML keeps
    // the case it was written in.
    function tagOf(el) {
        return el.tagName.toUpperCase();
    }

    function isHtmlElement(node) {
        return node && node.nodeType === 1 && node.namespaceURI === 'http://www.w3.org/1999/xhtml';
    }

    function computed(el) {
        return el.ownerDocument.defaultView.getComputedStyle(el, null);
    }

    function savedStyle(el) {
        return el.getAttribute(SAVED_STYLE) || '';
    }

    // One range serves every question: each live range is updated on every
    // change of the document, so a range per text node makes wrapping them
    // all cost the square of their number.
    var lineRange = null;
    function textLineRects(textNode) {
        if (!lineRange || lineRange.startContainer.ownerDocument !== textNode.ownerDocument)
            lineRange = textNode.ownerDocument.createRange();
        lineRange.selectNodeContents(textNode);
        return lineRange.getClientRects();
    }

    // The decoration the text of an element draws: its own, or the one its
    // nearest inline ancestors (up to the enclosing block) draw for it. The
    // colour is spelt out, since ancestors are painted transparent.
    function decorationFor(el) {
        var lines = [];
        var source = null;
        for (var e = el; e && e.nodeType === 1; e = e.parentElement) {
            var cs = computed(e);
            var line = cs.textDecorationLine;
            if (line && line !== 'none') {
                line.split(' ').forEach(function (l) {
                    if (lines.indexOf(l) === -1) lines.push(l);
                });
                if (!source) source = cs;
            }
            var display = cs.display;
            var outOfFlow = cs.position === 'absolute' || cs.position === 'fixed' || cs.cssFloat !== 'none';
            if ((display !== 'inline' && display !== 'contents') || outOfFlow) break;
        }
        if (!source) return computed(el).textDecoration;
        var thickness = source.textDecorationThickness;
        return lines.join(' ') + ' ' + source.textDecorationStyle + ' ' + source.textDecorationColor +
            (thickness && thickness !== 'auto' ? ' ' + thickness : '');
    }

    function truncate(value) {
        var n = parseFloat(value);
        return isFinite(n) ? (n < 0 ? Math.ceil(n) : Math.floor(n)) : 0;
    }

    function hasBackdropFilter(cs) {
        return (cs.backdropFilter || 'none') !== 'none' || (cs.webkitBackdropFilter || 'none') !== 'none';
    }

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

    function Tessary(doc) {
        this.doc = doc || window.document;
        this.error = null;
        this.elements = [];
        this.stage = [];
        if (this.doc.getElementsByTagName('frame').length > 0) {
            this.error = FRAMES_MESSAGE;
            return;
        }
        this.stopTimers();
        this.pauseAnimations();
        this.unbindHandlers();
        $('*', this.doc).disable_transitions();
    }

    // Cancels every timer and animation frame the page has scheduled.
    Tessary.prototype.stopTimers = function () {
        console.log('killing timers');
        var passes = [];
        var counter = 0;
        for (var pass = 0; pass < 10; pass++) {
            var id = window.setTimeout(function () {}, 0);
            while (counter < id) {
                window.clearInterval(counter);
                window.clearTimeout(counter);
                counter++;
            }
            passes.push(pass);
        }
        if (window.requestAnimationFrame) {
            var frame = window.requestAnimationFrame(function () {});
            for (var f = 0; f <= frame; f++) window.cancelAnimationFrame(f);
        }
        return passes;
    };

    // Holds every CSS and script animation where it is, so that all layers
    // show the same moment of the page.
    // Entrance animations that end within a few seconds (fade-ins, slide-ups)
    // are moved to their end, as a visitor sees the page a moment later;
    // endless and far-off ones are held where they are.
    Tessary.prototype.pauseAnimations = function () {
        if (!this.doc.getAnimations) return;
        var soon = 5000;
        this.doc.getAnimations().forEach(function (animation) {
            try {
                var timing = animation.effect && animation.effect.getComputedTiming ? animation.effect.getComputedTiming() : null;
                var remaining = timing && isFinite(timing.endTime) && animation.currentTime !== null
                    ? timing.endTime - animation.currentTime : Infinity;
                if (animation.playState === 'running' && animation.playbackRate > 0 && remaining <= soon)
                    animation.finish();
                animation.pause();
            } catch (e) {
                console.error('could not pause an animation: ' + e);
            }
        });
    };

    // Removes the handlers bound through jQuery: through ours and through the
    // page's own copy, on every element, the document and the window.
    Tessary.prototype.unbindHandlers = function () {
        var doc = this.doc;
        var unbind = function (jq) {
            try {
                var off = typeof jq.fn.unbind === 'function' ? 'unbind' : 'off';
                jq(window)[off]();
                jq(doc)[off]();
                jq('*', doc)[off]();
            } catch (e) {
                console.error('could not remove the page\'s handlers: ' + e);
            }
        };
        unbind($);
        var pages = window.jQuery;
        if (pages && pages !== $ && pages.fn && pages.fn.jquery) unbind(pages);
    };

    Tessary.prototype.injectCss = function () {
        // document.head finds the head of XHTML documents too, whose tag
        // names keep their case.
        var head = this.doc.head || this.doc.documentElement;
        if (!head) {
            console.info('No HEAD element for ' + this.doc.URL + ': No CSS injected.');
            return;
        }
        var style = this.doc.createElement('style');
        style.setAttribute('type', 'text/css');
        style.appendChild(this.doc.createTextNode('.' + ANCESTOR_CLASS + ':before, .' + ANCESTOR_CLASS +
            ':after { opacity:0 !important; } .' + ANCESTOR_CLASS + '::marker { color: transparent !important; }'));
        head.appendChild(style);
    };

    // Wraps every laid-out text node whose parent is an HTML element in a
    // TSTEXT element that carries the decoration its text draws. Two passes
    // over the whole document: everything is read first (one layout), then
    // every node is replaced, so no node forces a fresh layout of the page.
    Tessary.prototype.wrapTextNodesWithElementNodes = function (root) {
        var found = [];
        var walker = this.doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (var node = walker.nextNode(); node; node = walker.nextNode()) {
            var parent = node.parentNode;
            if (!isHtmlElement(parent) || UNWRAPPABLE_PARENTS[tagOf(parent)]) continue;
            if (textLineRects(node).length === 0) continue;
            found.push({node: node, decoration: decorationFor(parent)});
        }
        if (lineRange) lineRange.collapse(true);
        for (var i = 0; i < found.length; i++) {
            var wrapper = this.doc.createElement(WRAPPER_TAG);
            // The wrapper must lay out like the bare text it replaces: rules
            // the page aims at every child ("> *") must not touch it.
            wrapper.setAttribute('style', 'all: unset; text-decoration:' + found[i].decoration + ';');
            found[i].node.parentNode.replaceChild(wrapper, found[i].node);
            wrapper.appendChild(found[i].node);
        }
    };

    // SVG resources: what elements refer to by url(#id) or href. Content
    // inside them that is hidden draws nothing into a clip path, mask or
    // pattern, so hiding their container would empty whatever uses them.
    var RESOURCE_SELECTOR = 'clipPath, mask, pattern, marker, symbol, filter, linearGradient, radialGradient';

    // Every document and open shadow root under `root` (shadow trees keep
    // resources of their own).
    function treeScopes(root) {
        var scopes = [root];
        var all = root.querySelectorAll('*');
        for (var i = 0; i < all.length; i++) {
            if (all[i].shadowRoot) scopes = scopes.concat(treeScopes(all[i].shadowRoot));
        }
        return scopes;
    }

    // Pins each resource's visibility as the page has it now, so that the
    // capture's hiding of its container does not reach into it.
    Tessary.prototype.keepResourcesVisible = function () {
        treeScopes(this.doc).forEach(function (scope) {
            var resources = scope.querySelectorAll(RESOURCE_SELECTOR);
            for (var i = 0; i < resources.length; i++) {
                var visibility = computed(resources[i]).visibility;
                resources[i].style.setProperty('visibility', visibility, 'important');
            }
        });
    };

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
    // 'fillAlone', 'borderAlone', 'shadowAlone' or 'imageAlone'.
    Tessary.prototype.showPart = function (indices, part) {
        var suffix = {boxAlone: BOX_ALONE_SUFFIX, fillAlone: FILL_ALONE_SUFFIX, borderAlone: BORDER_ALONE_SUFFIX,
            shadowAlone: SHADOW_ALONE_SUFFIX, imageAlone: IMAGE_ALONE_SUFFIX}[part];
        for (var i = 0; i < indices.length; i++) {
            var el = this.elements[indices[i]];
            el.setAttribute('style', savedStyle(el) + ';' + suffix);
        }
    };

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

    // What a text layer needs of a text wrapper; null for anything else.
    Tessary.prototype.textInfo = function (index) {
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
    Tessary.prototype.boxInfo = function (index) {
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

    Tessary.prototype.boxInfos = function (indices) {
        var self = this;
        return indices.map(function (i) { return self.boxInfo(i); });
    };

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

    // Whether an element's own transform is more than translation and scaling.
    function ownTransformRotatesOrSkews(cs) {
        if ((cs.rotate || 'none') !== 'none') return true;
        var t = cs.transform;
        if (!t || t === 'none') return false;
        if (t.indexOf('matrix3d') === 0) return true;
        var m = t.match(/matrix\(([^)]*)\)/);
        if (!m) return true;
        var v = m[1].split(',').map(parseFloat);
        return Math.abs(v[1]) > 1e-9 || Math.abs(v[2]) > 1e-9;
    }

    // A transform other than translation and scaling, on the element or an
    // ancestor; `memo` (a Map, optional) keeps each element's answer.
    function rotatedOrSkewed(el, memo) {
        if (!el || el.nodeType !== 1) return false;
        if (memo && memo.has(el)) return memo.get(el);
        var answer = ownTransformRotatesOrSkews(computed(el)) || rotatedOrSkewed(el.parentElement, memo);
        if (memo) memo.set(el, answer);
        return answer;
    }

    function hasGeneratedContent(el) {
        var view = el.ownerDocument.defaultView;
        var before = view.getComputedStyle(el, '::before').content;
        var after = view.getComputedStyle(el, '::after').content;
        return (before && before !== 'none' && before !== 'normal') || (after && after !== 'none' && after !== 'normal');
    }

    // Elements that paint something of their own whatever their style says:
    // replaced and form elements, and those whose inside lives elsewhere.
    var ALWAYS_PAINTS = {IMG: 1, VIDEO: 1, CANVAS: 1, IFRAME: 1, EMBED: 1, OBJECT: 1, AUDIO: 1, INPUT: 1,
        TEXTAREA: 1, SELECT: 1, BUTTON: 1, METER: 1, PROGRESS: 1, DIALOG: 1, DETAILS: 1, SUMMARY: 1,
        MARQUEE: 1, FIELDSET: 1, LEGEND: 1};

    function transparentColor(color) {
        return /^transparent$|^rgba\(.*,\s*0\)$/.test(color);
    }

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

    Tessary.prototype.textInfos = function (indices) {
        var self = this;
        return indices.map(function (i) { return self.textInfo(i); });
    };

    // One round trip per element: show it alone, then report its bounds and,
    // when asked, its text.
    Tessary.prototype.capture = function (index, withText) {
        this.show([index]);
        return {bounds: this.bounds(index), text: withText ? this.textInfo(index) : null};
    };

    // How many elements and text nodes the document has: the size of the
    // work a whole-document pass does.
    Tessary.prototype.nodeCount = function () {
        var walker = this.doc.createTreeWalker(this.doc, 5 /* elements and text */);
        var count = 0;
        while (walker.nextNode()) ++count;
        return count;
    };

    // The preparation's error (a frameset page), or null.
    Tessary.prototype.errorMessage = function () {
        return this.error;
    };

    // The element behind a handle, for the engine's questions about it.
    Tessary.prototype.element = function (index) {
        return this.elements[index];
    };

    // Makes the page's one instance under the given global name.
    Tessary.install = function (name) {
        if (!window[name]) Object.defineProperty(window, name, {value: new Tessary(), enumerable: false});
        return true;
    };

    // What paint_order.js, evaluated right after this file, shares of it.
    Tessary.pageSide = {
        computed: computed, tagOf: tagOf, savedStyle: savedStyle, paintsNothing: paintsNothing,
        formsStackingContext: formsStackingContext, engine: engine,
        WRAPPER_TAG: WRAPPER_TAG, ANCESTOR_CLASS: ANCESTOR_CLASS
    };

    window.Tessary = Tessary;
})(window);
