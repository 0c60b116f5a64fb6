/*
 * Paint phases and 3D rendering contexts, for Tessary's page-side instance.
 * Evaluated right after tessary.js, whose helpers it uses; it adds
 * paintOrderPlan and showFlattened to Tessary.
 *
 * The layer tree holds each element's painting in tree order. Inside one
 * painting scope (a stacking context, a float, an inline block, a flex or
 * grid item) the browser paints the backgrounds of blocks first, then
 * floats, then inline content (text, images, inline blocks). Where an
 * earlier float or earlier inline content overlaps the painting of a later
 * element of a lower phase, the tree's order is wrong there. The plan says
 * which layers to move under which, and which stacking contexts to flatten
 * into one layer where no move can do it. 3D rendering contexts, and
 * elements whose children are turned in 3D under their perspective, are
 * always flattened: their depth sorting and the way the browser draws them
 * have no counterpart in layers.
 */
(function (window) {
    'use strict';

    var Tessary = window.Tessary;
    var shared = Tessary.pageSide;
    var computed = shared.computed;

    var PHASE_BLOCK = 0;
    var PHASE_FLOAT = 1;
    var PHASE_INLINE = 2;
    // Rectangles that overlap by no more than this (CSS pixels) in either
    // direction only touch: line boxes brushing the next block's edge.
    var SLACK = 2;
    // The side of the square cells that index the rectangles of a scope.
    var CELL = 256;

    // How an element takes part in the painting of its parent's scope:
    // 'layered' the layer tree orders it (positioned, stacking context);
    // 'float', 'atomic' (inline block, flex or grid item) and 'table' paint
    // whole at one phase and open a scope of their own; 'block' and 'inline'
    // paint their own background at that phase and leave their inside in the
    // scope; 'none' has no box of its own.
    // `context`: the element forms a stacking context.
    function roleOf(el, cs, parentDisplay, context) {
        if (shared.tagOf(el) === shared.WRAPPER_TAG) return 'inline';
        var display = cs.display;
        if (display === 'none' || display === 'contents') return 'none';
        if (cs.position !== 'static' || context) return 'layered';
        if (/flex|grid/.test(parentDisplay)) return 'atomic';
        if (cs.cssFloat !== 'none') return 'float';
        if (/table/.test(display)) return 'table';
        if (/^inline-/.test(display)) return 'atomic';
        return /^inline|^ruby/.test(display) ? 'inline' : 'block';
    }

    function phaseOf(role, display) {
        if (role === 'float') return PHASE_FLOAT;
        if (role === 'inline' || role === 'atomic') return PHASE_INLINE;
        if (role === 'table') return /^inline/.test(display) ? PHASE_INLINE : PHASE_BLOCK;
        return PHASE_BLOCK;
    }

    function opensScope(role) {
        return role === 'layered' || role === 'float' || role === 'atomic' || role === 'table';
    }

    function rectsOf(el, role) {
        var list = role === 'inline' ? el.getClientRects() : [el.getBoundingClientRect()];
        var out = [];
        for (var i = 0; i < list.length; i++) {
            var r = list[i];
            if (r.width > 0 && r.height > 0) out.push({left: r.left, top: r.top, right: r.right, bottom: r.bottom});
        }
        return out;
    }

    function rectsOverlap(a, b) {
        return Math.min(a.right, b.right) - Math.max(a.left, b.left) > SLACK &&
            Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > SLACK;
    }

    function itemsOverlap(a, b) {
        for (var i = 0; i < a.rects.length; i++)
            for (var k = 0; k < b.rects.length; k++)
                if (rectsOverlap(a.rects[i], b.rects[k])) return true;
        return false;
    }

    // Rectangles indexed by square cells, each cell listing the items whose
    // rectangles touch it.
    function Grid() {
        this.cells = new Map();
    }

    // Numbers the queries of all grids, so that an item marked as seen by
    // one query is never taken for seen by another.
    var queries = 0;

    Grid.prototype.eachCell = function (item, visit) {
        for (var i = 0; i < item.rects.length; i++) {
            var r = item.rects[i];
            for (var cx = Math.floor(r.left / CELL); cx <= Math.floor(r.right / CELL); cx++)
                for (var cy = Math.floor(r.top / CELL); cy <= Math.floor(r.bottom / CELL); cy++)
                    if (visit(item.scope + ':' + cx + ':' + cy) === false) return;
        }
    };

    Grid.prototype.add = function (item) {
        var cells = this.cells;
        this.eachCell(item, function (key) {
            var list = cells.get(key);
            if (!list) cells.set(key, list = []);
            if (list[list.length - 1] !== item) list.push(item);
        });
    };

    // The items of the item's scope that overlap it and pass `accept`; only
    // the first one found when `firstOnly`.
    Grid.prototype.overlapping = function (item, accept, firstOnly) {
        var cells = this.cells;
        var query = ++queries;
        var out = [];
        this.eachCell(item, function (key) {
            var list = cells.get(key) || [];
            for (var i = 0; i < list.length; i++) {
                var other = list[i];
                if (other.query === query) continue;
                other.query = query;
                if (itemsOverlap(item, other) && accept(other)) {
                    out.push(other);
                    if (firstOnly) return false;
                }
            }
            return true;
        });
        return out;
    };

    // One whole-document pass: every element's role, scope and 3D context,
    // and the paintings of every scope as items (tree order) with their
    // phase and rectangles. A scope is marked where an earlier float or
    // inline item overlaps a later item of a lower phase.
    function survey(elements) {
        var n = elements.length;
        var indexOf = new Map();
        for (var i = 0; i < n; i++) indexOf.set(elements[i], i);
        var s = {
            parent: new Int32Array(n), scope: new Int32Array(n), end: new Int32Array(n), role: [],
            context: new Uint8Array(n), items: [], byScope: new Map(), conflicted: new Set(), scenes: new Set()
        };
        var display = [];
        var preserve = new Uint8Array(n);
        var perspective = new Uint8Array(n);
        var scene = new Int32Array(n);
        var paints = new Map();
        var grid = new Grid();
        function painted(item) {
            if (item.whole || shared.tagOf(item.el) === shared.WRAPPER_TAG) return true;
            if (!paints.has(item)) paints.set(item, !shared.paintsNothing(item.el, computed(item.el)));
            return paints.get(item);
        }
        s.painted = painted;
        for (i = 0; i < n; i++) {
            var el = elements[i];
            var p = indexOf.has(el.parentElement) ? indexOf.get(el.parentElement) : -1;
            var cs = computed(el);
            s.parent[i] = p;
            display[i] = cs.display;
            var context = p >= 0 && shared.formsStackingContext(el, cs, cs.position !== 'static' || /flex|grid/.test(display[p]));
            var role = p < 0 ? 'layered' : roleOf(el, cs, display[p], context);
            s.role[i] = role;
            s.scope[i] = p < 0 ? i : (opensScope(s.role[p]) ? p : s.scope[p]);
            s.context[i] = p < 0 || context || shared.tagOf(el) === 'BODY';
            preserve[i] = cs.transformStyle === 'preserve-3d';
            scene[i] = p >= 0 && preserve[p] ? scene[p] : (preserve[i] ? i : -1);
            if (p >= 0 && preserve[p] && /^matrix3d/.test(cs.transform)) s.scenes.add(scene[p]);
            // A child turned in 3D under its parent's perspective makes the
            // browser draw the parent's whole inside through a layer of its
            // own (resampled, its text a little soft), even while that child
            // does not show: only the parent rendered whole draws it so.
            perspective[i] = cs.perspective !== 'none';
            if (p >= 0 && perspective[p] && /^matrix3d/.test(cs.transform)) s.scenes.add(p);
            if (role === 'layered' || role === 'none' || s.role[s.scope[i]] === 'table') continue;
            var item = {index: i, el: el, scope: s.scope[i], phase: phaseOf(role, cs.display), whole: opensScope(role),
                rects: rectsOf(el, role)};
            if (item.rects.length === 0) continue;
            s.items[i] = item;
            if (!s.byScope.has(item.scope)) s.byScope.set(item.scope, []);
            s.byScope.get(item.scope).push(item);
            if (item.phase < PHASE_INLINE && !s.conflicted.has(item.scope)) {
                var above = grid.overlapping(item, function (other) {
                    return other.phase > item.phase && !other.el.contains(el) && painted(other);
                }, true);
                if (above.length > 0 && painted(item)) s.conflicted.add(item.scope);
            }
            if (item.phase > PHASE_BLOCK) grid.add(item);
        }
        for (i = n - 1; i >= 0; i--) {
            s.end[i] = Math.max(s.end[i], i + 1);
            if (s.parent[i] >= 0) s.end[s.parent[i]] = Math.max(s.end[s.parent[i]], s.end[i]);
        }
        return s;
    }

    // Marks the group the move lands in and every group above it, up to
    // the scope: moves that land there later may not pass over them.
    function markLanding(s, at, root, landed) {
        for (var g = s.parent[at]; g >= 0; g = s.parent[g]) {
            landed.add(g);
            if (g === root) break;
        }
    }

    // The element in front of whose group a layer that must paint under
    // `anchor` lands: the anchor's, or that of an ancestor in the same scope
    // when nothing the layer must paint above lies between them.
    function landing(s, item, anchor, root, landed) {
        var at = anchor.index;
        if (anchor.moved) return at;
        for (;;) {
            var p = s.parent[at];
            if (p < 0 || p === root || landed.has(p) || s.scope[p] !== root || opensScope(s.role[p])) break;
            var passes = false;
            for (var j = p; j < at && !passes; j++) {
                var other = s.items[j];
                passes = other && other.placed && other.scope === root && other.phase <= item.phase &&
                    itemsOverlap(other, item);
            }
            if (passes) break;
            at = p;
        }
        return at;
    }

    // Where the layers of an element's group start in a scope's order: at
    // its first item that has not moved away.
    function firstInGroup(s, order, group) {
        for (var k = 0; k < order.length; k++) {
            var index = order[k].index;
            if (!order[k].moved && index >= group && index < s.end[group]) return k;
        }
        return order.length;
    }

    // Puts an item that must paint under some of the earlier items it
    // overlaps into the scope's order, in front of the first of them, and
    // returns the move that does the same to its layer; null when it must
    // also paint above an item that lies above that one.
    function placeUnder(s, order, item, overlapping, root, landed) {
        var lastBelow = -1;
        var first = -1;
        for (var k = 0; k < overlapping.length; k++) {
            var other = overlapping[k];
            var at = order.indexOf(other);
            if (other.phase <= item.phase) lastBelow = Math.max(lastBelow, at);
            else if (!other.el.contains(item.el) && (first < 0 || at < first)) first = at;
        }
        if (first < lastBelow) return null;
        var before = landing(s, item, order[first], root, landed);
        markLanding(s, before, root, landed);
        order.splice(order[first].moved ? first : firstInGroup(s, order, before), 0, item);
        item.moved = true;
        return {element: item.index, wholeGroup: item.whole, before: before};
    }

    // The moves that put one scope's items in the browser's order: each item
    // that must paint under earlier overlapping items of a higher phase lands
    // in front of the first of them. null when an item must paint above an
    // earlier item that itself lies above one it must paint under.
    function planScope(s, root) {
        var order = [];
        var grid = new Grid();
        var landed = new Set();
        var moves = [];
        var items = s.byScope.get(root) || [];
        for (var i = 0; i < items.length; i++) {
            var item = items[i];
            if (!s.painted(item)) continue;
            var overlapping = grid.overlapping(item, function () { return true; }, false);
            var under = overlapping.some(function (other) {
                return other.phase > item.phase && !other.el.contains(item.el);
            });
            if (under) {
                var move = placeUnder(s, order, item, overlapping, root, landed);
                if (!move) return null;
                moves.push(move);
            } else {
                order.push(item);
            }
            item.placed = true;
            grid.add(item);
        }
        return moves;
    }

    // The group a scope's layers live in: its nearest stacking context.
    function contextOf(s, index) {
        while (index >= 0 && !s.context[index]) index = s.parent[index];
        return Math.max(index, 0);
    }

    // Whether an element's own effect on its inside cannot be applied to
    // each of its layers apart: a mask (a partly transparent mask fades a
    // layer and what lies under it twice where it is applied to both), an
    // SVG filter (whose operations need not be linear), or a background
    // clipped to the text inside it (drawn only where that text is).
    function effectSpansItsInside(cs) {
        var mask = cs.maskImage || cs.webkitMaskImage || 'none';
        var border = cs.maskBorderSource || cs.webkitMaskBoxImageSource || 'none';
        var clip = cs.backgroundClip || '';
        var webkitClip = cs.webkitBackgroundClip || '';
        return mask !== 'none' || border !== 'none' || /url\(/.test(cs.filter) || clip === 'text' || webkitClip === 'text';
    }

    // Elements whose effect spans their inside and whose inside paints:
    // their groups become one layer of their rendering.
    function effectsToBake(s, elements) {
        var out = [];
        for (var i = 0; i < elements.length; i++) {
            if (!effectSpansItsInside(computed(elements[i]))) continue;
            for (var j = i + 1; j < s.end[i]; j++) {
                var el = elements[j];
                if (shared.tagOf(el) === shared.WRAPPER_TAG || !shared.paintsNothing(el, computed(el))) {
                    out.push(i);
                    break;
                }
            }
        }
        return out;
    }

    // Drops the elements inside another flattened element: its rendering
    // holds them already.
    function outermost(s, flattened) {
        return Array.from(flattened).filter(function (index) {
            for (var p = s.parent[index]; p >= 0; p = s.parent[p]) if (flattened.has(p)) return false;
            return true;
        });
    }

    // Reads the page in one pass and returns {moves, flattened}: the layers
    // to move ({element, wholeGroup, before}: the element's own layer, or its
    // whole group, goes right under the group of `before`) and the elements
    // whose groups become one layer of their rendering. Call after
    // createLayers, before the first show.
    Tessary.prototype.paintOrderPlan = function () {
        var s = survey(this.elements);
        var moves = [];
        var flattened = new Set(s.scenes);
        s.conflicted.forEach(function (root) {
            var planned = planScope(s, root);
            if (planned) moves = moves.concat(planned);
            else flattened.add(contextOf(s, root));
        });
        effectsToBake(s, this.elements).forEach(function (index) { flattened.add(index); });
        flattened = new Set(outermost(s, flattened));
        this.flattenStyles = new Map();
        var elements = this.elements;
        var flatten = this.flattenStyles;
        flattened.forEach(function (index) {
            var styles = new Map();
            for (var j = index + 1; j < s.end[index]; j++) styles.set(elements[j], elements[j].getAttribute('style') || '');
            flatten.set(index, styles);
        });
        return {moves: moves, flattened: Array.from(flattened)};
    };

    // Shows a flattened element as the page shows it: the element in its
    // saved style (its opacity and blending belong to its group), its inside
    // in the page's own style, its ancestors without their own painting,
    // everything else hidden.
    Tessary.prototype.showFlattened = function (index) {
        this.show([index]);
        var stage = this.stage;
        (this.flattenStyles.get(index) || new Map()).forEach(function (style, el) {
            shared.engine.removeCssClass(el, shared.ANCESTOR_CLASS);
            if (el.getAttribute('style') !== style) el.setAttribute('style', style);
            stage.push(el);
        });
    };
})(window);
