// Hand-written DOM code for the same table: the baseline our runtime is
// measured against. It renders synchronously in each click handler, reuses
// row elements by cloning a template and touches only what changed.
const adjectives = ['pretty', 'large', 'big', 'small', 'tall', 'short', 'long', 'handsome', 'plain', 'quaint', 'clean',
  'elegant', 'easy', 'angry', 'crazy', 'helpful', 'mushy', 'odd', 'unsightly', 'adorable', 'important', 'inexpensive',
  'cheap', 'expensive', 'fancy'];
const colours = ['red', 'yellow', 'blue', 'green', 'pink', 'brown', 'purple', 'brown', 'white', 'black', 'orange'];
const nouns = ['table', 'chair', 'house', 'bbq', 'desk', 'car', 'pony', 'cookie', 'sandwich', 'burger', 'pizza', 'mouse',
  'keyboard'];

export function startVanilla(root) {
  let seed = 1;
  const random = (bound) => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return (seed >>> 8) % bound; };
  let nextId = 1;
  let rows = [];
  let selectedRow = null;

  root.innerHTML = `<div class="jumbotron"><div class="row">${[
    ['run', 'Create 1,000 rows'], ['runlots', 'Create 10,000 rows'], ['add', 'Append 1,000 rows'],
    ['update', 'Update every 10th row'], ['clear', 'Clear'], ['swaprows', 'Swap Rows'],
  ].map(([id, text]) => `<div class="col-sm-6 smallpad"><button type="button" class="btn btn-primary btn-block" id="${id}">${text}</button></div>`).join('')}
  </div></div><table class="table table-hover table-striped test-data"><tbody id="tbody"></tbody></table>`;
  const tbody = root.querySelector('#tbody');
  const template = document.createElement('template');
  template.innerHTML = '<tr><td class="col-md-1"> </td><td class="col-md-4"><a class="lbl"> </a></td><td class="col-md-1"><a class="remove"><span class="glyphicon glyphicon-remove" aria-hidden="true"></span></a></td><td class="col-md-6"></td></tr>';
  const rowTemplate = template.content.firstChild;

  const build = (count) => {
    const data = new Array(count);
    for (let i = 0; i < count; i++) {
      data[i] = { id: nextId++, label: `${adjectives[random(25)]} ${colours[random(11)]} ${nouns[random(13)]}` };
    }
    return data;
  };
  const createRow = (data) => {
    const tr = rowTemplate.cloneNode(true);
    const idCell = tr.firstChild;
    const label = idCell.nextSibling.firstChild;
    idCell.firstChild.nodeValue = data.id;
    label.firstChild.nodeValue = data.label;
    tr.data = data;
    data.tr = tr;
    data.labelNode = label.firstChild;
    return tr;
  };
  const append = (data) => {
    const fragment = document.createDocumentFragment();
    for (const row of data) fragment.appendChild(createRow(row));
    tbody.appendChild(fragment);
  };
  const clear = () => { tbody.textContent = ''; rows = []; selectedRow = null; };

  const actions = {
    run() { clear(); rows = build(1000); append(rows); },
    runlots() { clear(); rows = build(10000); append(rows); },
    add() { const more = build(1000); rows = rows.concat(more); append(more); },
    update() { for (let i = 0; i < rows.length; i += 10) { rows[i].label += ' !!!'; rows[i].labelNode.nodeValue = rows[i].label; } },
    clear,
    swaprows() {
      if (rows.length <= 998) return;
      const a = rows[1]; const b = rows[998];
      const afterB = b.tr.nextSibling;
      tbody.insertBefore(b.tr, a.tr);
      tbody.insertBefore(a.tr, afterB);
      rows[1] = b; rows[998] = a;
    },
  };
  root.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (button && actions[button.id]) { actions[button.id](); return; }
    const tr = event.target.closest('tr');
    if (!tr) return;
    if (event.target.closest('.lbl')) {
      if (selectedRow) selectedRow.className = '';
      tr.className = 'danger';
      selectedRow = tr;
    } else if (event.target.closest('.remove')) {
      const index = rows.indexOf(tr.data);
      rows.splice(index, 1);
      if (selectedRow === tr) selectedRow = null;
      tr.remove();
    }
  });
}
