// Applies the renderer's encoded batches to the DOM and delegates DOM events
// back to C++. The layout of a batch is defined in
// ui/src/runtime/patch-ops.hpp; keep the opcodes below in step with it.

const SVG_NS = 'http://www.w3.org/2000/svg';
const NON_BUBBLING = new Set(['focus', 'blur', 'scroll', 'load', 'error', 'mouseenter', 'mouseleave', 'toggle']);
const decoder = new TextDecoder();

export class DomBridge {
  constructor(console) {
    this.console = console;
    this.nodes = [null];
    this.names = [];
    this.listening = new Set();
    this.files = new Map();
    this.nextFileHandle = 1;
    this.module = null;
  }

  mountPoint(tagName) {
    const element = document.querySelector(tagName);
    if (!element) return 0;
    this.nodes[1] = element;
    element.__bid = 1;
    return 1;
  }

  // Applies one batch; false (after logging) when it is malformed.
  applyPatch(heap, start, length) {
    this.heap = heap;
    this.at = start;
    this.end = start + length;
    this.view = new DataView(heap.buffer);
    const measured = [];
    try {
      while (this.at < this.end) this.step(heap[this.at++], measured);
      if (this.at !== this.end) throw new Error('batch overran its end');
    } catch (error) {
      this.console.error('[runtime] patch failed:', error);
      return false;
    }
    // After the whole batch: a callback may render, which writes a new one.
    for (const [request, metrics] of measured) this.module.domMeasured(request, JSON.stringify(metrics));
    return true;
  }

  integer() {
    let value = 0;
    let shift = 0;
    for (;;) {
      if (this.at >= this.end) throw new Error('truncated integer');
      const byte = this.heap[this.at++];
      value |= (byte & 0x7f) << shift;
      if (!(byte & 0x80)) return value >>> 0;
      shift += 7;
      if (shift > 28) throw new Error('integer too long');
    }
  }

  text() {
    const length = this.integer();
    const start = this.at;
    const end = start + length;
    if (end > this.end) throw new Error('truncated text');
    this.at = end;
    if (length < 24) {
      // Short ASCII is most names and values: cheaper than TextDecoder.
      let ascii = '';
      for (let i = start; i < end; i++) {
        const c = this.heap[i];
        if (c > 127) return decoder.decode(this.heap.subarray(start, end));
        ascii += String.fromCharCode(c);
      }
      return ascii;
    }
    return decoder.decode(this.heap.subarray(start, end));
  }

  name() {
    const index = this.integer();
    if (index === this.names.length) this.names.push(this.text());
    else if (index > this.names.length) throw new Error('unknown name ' + index);
    return this.names[index];
  }

  number() {
    if (this.at + 8 > this.end) throw new Error('truncated number');
    const value = this.view.getFloat64(this.at, true);
    this.at += 8;
    return value;
  }

  node(id) {
    const node = this.nodes[id];
    if (!node) throw new Error('unknown node ' + id);
    return node;
  }

  step(op, measured) {
    const nodes = this.nodes;
    switch (op) {
      case 1: this.names.length = 0; return;
      case 2: { const id = this.integer(); nodes[id] = document.createElement(this.name()); return; }
      case 3: { const id = this.integer(); nodes[id] = document.createElementNS(SVG_NS, this.name()); return; }
      case 4: { const id = this.integer(); nodes[id] = document.createTextNode(this.text()); return; }
      case 5: { const node = this.node(this.integer()); node.data = this.text(); return; }
      case 6: { const node = this.node(this.integer()); const name = this.name(); node.setAttribute(name, this.text()); return; }
      case 7: { const node = this.node(this.integer()); node.removeAttribute(this.name()); return; }
      case 8: {
        const node = this.node(this.integer()); const name = this.name(); const value = this.text();
        // Writing an equal value would move the caret of a field being typed in.
        if (node[name] !== value) node[name] = value;
        return;
      }
      case 9: { const node = this.node(this.integer()); const name = this.name(); const value = this.heap[this.at++] !== 0; if (node[name] !== value) node[name] = value; return; }
      case 10: { const node = this.node(this.integer()); const name = this.name(); const value = this.number(); if (node[name] !== value) node[name] = value; return; }
      case 11: { const node = this.node(this.integer()); const name = this.name(); node.style.setProperty(name, this.text()); return; }
      case 12: { const node = this.node(this.integer()); node.style.removeProperty(this.name()); return; }
      case 13: { const node = this.node(this.integer()); node.innerHTML = this.text(); return; }
      case 14: {
        const id = this.integer(); const node = this.node(id); const type = this.name();
        node.__bid = id;
        (node.__bh ??= new Set()).add(type);
        this.listen(type);
        return;
      }
      case 15: { const node = this.node(this.integer()); const type = this.name(); node.__bh?.delete(type); return; }
      case 16: { const parent = this.node(this.integer()); parent.appendChild(this.node(this.integer())); return; }
      case 17: { const parent = this.node(this.integer()); const child = this.node(this.integer()); parent.insertBefore(child, this.node(this.integer())); return; }
      case 18: { this.node(this.integer()).remove(); return; }
      case 19: { const old = this.node(this.integer()); old.replaceWith(this.node(this.integer())); return; }
      case 20: { this.node(this.integer()).textContent = ''; return; }
      case 21: { this.node(this.integer()).focus(); return; }
      case 22: {
        const node = this.node(this.integer()); const top = this.number(); const smooth = this.heap[this.at++] !== 0;
        node.scrollTo({ top: Number.isNaN(top) ? node.scrollHeight : top, behavior: smooth ? 'smooth' : 'auto' });
        return;
      }
      case 23: {
        const node = this.node(this.integer()); const smooth = this.heap[this.at++] !== 0; const block = this.name();
        node.scrollIntoView({ behavior: smooth ? 'smooth' : 'auto', block });
        return;
      }
      case 24: { const node = this.node(this.integer()); measured.push([this.integer(), measure(node)]); return; }
      case 25: {
        const node = this.node(this.integer()); const type = this.name(); const detail = JSON.parse(this.text());
        node.dispatchEvent(new CustomEvent(type, { bubbles: true, composed: true, detail }));
        return;
      }
      default: throw new Error('unknown operation ' + op);
    }
  }

  listen(type) {
    if (this.listening.has(type)) return;
    this.listening.add(type);
    const capture = NON_BUBBLING.has(type);
    document.addEventListener(type, (event) => this.deliver(event, capture), { capture, passive: type === 'scroll' || type === 'wheel' });
  }

  deliver(event, targetOnly) {
    for (let node = event.target; node && node !== document; node = node.parentNode) {
      if (node.__bh?.has(event.type)) {
        const flags = this.module.domEvent(node.__bid, this.describe(event, node));
        if (flags & 1) event.preventDefault();
        if (flags & 2) { event.stopPropagation(); return; }
      }
      if (targetOnly) return;
    }
  }

  describe(event, current) {
    const target = event.target;
    const dataset = [];
    if (current.dataset) for (const key in current.dataset) dataset.push(key, current.dataset[key]);
    const scrolling = event.type === 'scroll' || event.type === 'wheel';
    const fileList = target.files ?? event.dataTransfer?.files ?? [];
    const files = Array.from(fileList, (file) => {
      const handle = this.nextFileHandle++;
      this.files.set(handle, file);
      return { name: file.name, type: file.type, size: file.size, handle };
    });
    return {
      type: event.type,
      value: typeof target.value === 'string' ? target.value : '',
      checked: !!target.checked,
      key: event.key ?? '',
      code: event.code ?? '',
      isComposing: !!event.isComposing,
      repeat: !!event.repeat,
      altKey: !!event.altKey,
      ctrlKey: !!event.ctrlKey,
      metaKey: !!event.metaKey,
      shiftKey: !!event.shiftKey,
      button: event.button ?? 0,
      clientX: event.clientX ?? 0,
      clientY: event.clientY ?? 0,
      dataset,
      files,
      scrollTop: scrolling ? current.scrollTop : 0,
      scrollLeft: scrolling ? current.scrollLeft : 0,
      scrollHeight: scrolling ? current.scrollHeight : 0,
      scrollWidth: scrolling ? current.scrollWidth : 0,
      clientHeight: scrolling ? current.clientHeight : 0,
      clientWidth: scrolling ? current.clientWidth : 0,
      detail: event instanceof CustomEvent ? JSON.stringify(event.detail ?? null) : '',
    };
  }
}

function measure(node) {
  const box = node.getBoundingClientRect();
  return {
    top: box.top, left: box.left, width: box.width, height: box.height,
    scrollTop: node.scrollTop, scrollLeft: node.scrollLeft,
    scrollHeight: node.scrollHeight, scrollWidth: node.scrollWidth,
    clientHeight: node.clientHeight, clientWidth: node.clientWidth,
    overflowY: getComputedStyle(node).overflowY,
  };
}
