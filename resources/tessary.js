/*
 * Tessary's page-side code, first of its files: evaluated once per document,
 * right after our own copy of jQuery, which it takes over at once (the page
 * gets its own jQuery and $ back). Then come layers.js, show.js, measure.js,
 * facts.js and paint_order.js, each adding its methods to Tessary.
 *
 * This file prepares the page. It defines the jQuery plug-in
 * disable_transitions and the constructor Tessary, whose single instance
 * Tessary.install() puts into window.__hw_RkBa5J__; making it refuses
 * framesets, stops timers and animations, unbinds handlers and switches
 * transitions off. The native side calls the instance's methods, named as
 * its own callers are, with batched arguments and gets plain JSON back.
 */
(function (window) {
    'use strict';

    var FRAMES_MESSAGE = 'This page uses frames. Frames are outdated and their usage is strongly discouraged. ' +
        'They are also not part of HTML5 because using them damages usability and accessibility. ' +
        'Therefore capturing pages with framesets is not supported.';

    var SAVED_STYLE = 'ts-RxN4H-original-css';

    // The style attribute as the page had it, for elements shown as a backdrop.
    var ORIGINAL_STYLE = 'ts-RxN4H-page-css';

    var ANCESTOR_CLASS = 'ts-RxN4H-parent';

    var WRAPPER_TAG = 'TSTEXT';

    var TRANSITIONS_OFF = ';-webkit-transition:none 0s ease 0s !important; transition:none 0s ease 0s !important;';

    // Text inside these is not laid out as page text; it is never wrapped.
    var UNWRAPPABLE_PARENTS = {TEXTAREA: 1, OPTION: 1, SCRIPT: 1, STYLE: 1, TITLE: 1, NOSCRIPT: 1, TEMPLATE: 1,
        SELECT: 1, OPTGROUP: 1, IFRAME: 1, CANVAS: 1, VIDEO: 1, AUDIO: 1, OBJECT: 1};

    var $ = window.jQuery.noConflict(true);

    // Style operations shared with the engine (addCssClass, removeCssClass).
    var engine = window[TESSARY_ENGINE];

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

    function transparentColor(color) {
        return /^transparent$|^rgba\(.*,\s*0\)$/.test(color);
    }

    function hasGeneratedContent(el) {
        var view = el.ownerDocument.defaultView;
        var before = view.getComputedStyle(el, '::before').content;
        var after = view.getComputedStyle(el, '::after').content;
        return (before && before !== 'none' && before !== 'normal') || (after && after !== 'none' && after !== 'normal');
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

    // How many elements and text nodes the document has: the size of the
    // work a whole-document pass does.
    Tessary.prototype.nodeCount = function () {
        var walker = this.doc.createTreeWalker(this.doc, 5 /* elements and text */);
        var count = 0;
        while (walker.nextNode()) ++count;
        return count;
    };

    // The preparation's error (a frameset page), or null.
    Tessary.prototype.errors = function () {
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

    // What the files evaluated after this one (layers, show, measure,
    // facts, paint order) share of it; each adds what the later ones need.
    Tessary.pageSide = {
        $: $, engine: engine, SAVED_STYLE: SAVED_STYLE, ORIGINAL_STYLE: ORIGINAL_STYLE, ANCESTOR_CLASS: ANCESTOR_CLASS,
        WRAPPER_TAG: WRAPPER_TAG, tagOf: tagOf, isHtmlElement: isHtmlElement, computed: computed, savedStyle: savedStyle,
        truncate: truncate, hasBackdropFilter: hasBackdropFilter, transparentColor: transparentColor,
        hasGeneratedContent: hasGeneratedContent, rotatedOrSkewed: rotatedOrSkewed
    };

    window.Tessary = Tessary;
})(window);
