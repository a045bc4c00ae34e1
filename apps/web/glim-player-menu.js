// PlayerMenu: the player's context menu as the page shows it: a popover in the top layer, so
// neither the element's box nor any ancestor's overflow clips it, placed at the click and
// flipped or shifted to stay inside the viewport, and used from the keyboard as a menu is.
//
// Usage (the element, on the page's thread):
//   const menu = new PlayerMenu({ choose: (id) => ..., returnFocus: () => ... });
//   shadowRoot.append(menu.element);            // once; its styles are kMenuStyles
//   menu.open(itemsText, clientX, clientY, { fromKeyboard });   // each time the player asks
//   menu.close();                               // also closes by itself (below)
// `itemsText` is the module's menu: one item a line, "id flags text" (flags 1 checked, 2 grayed,
// 4 checkable; id 0 a separator). `choose(id)` runs after the menu has closed. The menu closes on
// a choice, Escape or Tab (focus back to the player through `returnFocus`), a press outside it,
// the window losing focus, resizing or scrolling.
//
// Keyboard: Up and Down move through the items (wrapping, grayed ones included, as menus
// announce them), Home and End go to the first and last, a letter to the next item starting
// with it, Enter and Space choose. Grayed items carry aria-disabled and do nothing; settings
// (menuitemcheckbox) carry aria-checked.

const kChecked = 1;
const kGrayed = 2;
const kCheckable = 4;

export const kMenuStyles = `
  .menu { position: fixed; inset: auto; margin: 0; box-sizing: border-box; min-width: 10em; max-height: 100vh;
          overflow-y: auto; padding: 3px 0; font: 13px sans-serif;
          color: var(--glim-menu-color, light-dark(#000, #eee));
          background: var(--glim-menu-background, light-dark(#f4f4f4, #2b2b2b));
          border: 1px solid var(--glim-menu-border, light-dark(#888, #666));
          box-shadow: 2px 2px 6px rgba(0, 0, 0, .3); }
  .menu:focus { outline: none; }
  .menu [role^="menuitem"] { display: block; padding: 3px 14px 3px 22px; position: relative; white-space: nowrap;
                             cursor: default; user-select: none; }
  .menu [role^="menuitem"]:focus { outline: none; background: var(--glim-menu-highlight, light-dark(#3062c8, #4a7ee8));
                                   color: var(--glim-menu-highlight-color, #fff); }
  .menu [aria-disabled="true"] { color: var(--glim-menu-disabled, light-dark(#999, #888)); }
  .menu [aria-disabled="true"]:focus { background: var(--glim-menu-disabled-highlight, light-dark(#ddd, #444));
                                       color: var(--glim-menu-disabled, light-dark(#999, #888)); }
  .menu [aria-checked="true"]::before { content: "\\2713"; position: absolute; left: 6px; }
  .menu [role="separator"] { margin: 3px 0; border-top: 1px solid var(--glim-menu-border, light-dark(#ccc, #555)); }
`;

// Where a box of `size` starting at `at` lies inside [0, room): flipped to end at `at` when it
// would cross the far edge, then shifted inside (a box larger than the room starts at 0).
export function placeInside(at, size, room) {
  let start = at + size > room ? at - size : at;
  if (start + size > room) start = room - size;
  return Math.max(0, start);
}

export class PlayerMenu {
  constructor({ choose, returnFocus }) {
    this.choose = choose;
    this.returnFocus = returnFocus;
    this.element = document.createElement('div');
    this.element.className = 'menu';
    this.element.setAttribute('part', 'menu');
    this.element.setAttribute('role', 'menu');
    this.element.setAttribute('aria-label', 'Player');
    this.element.setAttribute('popover', 'manual');
    this.element.tabIndex = -1;
    this.element.addEventListener('keydown', (event) => this.onKey(event));
    this.closers = {
      pointerdown: (event) => { if (!event.composedPath().includes(this.element)) this.close(); },
      blur: () => this.close(),
      resize: () => this.close(),
      scroll: (event) => { if (event.target !== this.element) this.close(); },
    };
  }

  get isOpen() { return this.element.matches(':popover-open'); }

  items() { return [...this.element.querySelectorAll('[role^="menuitem"]')]; }

  // `clientX`, `clientY`: the click in CSS pixels of the viewport.
  open(text, clientX, clientY, { fromKeyboard = false } = {}) {
    this.close();
    this.element.replaceChildren(...text.split('\n').filter(Boolean).map((line) => this.makeItem(line)));
    this.element.style.maxHeight = '';
    this.element.style.left = '0px';
    this.element.style.top = '0px';
    this.element.showPopover();
    this.place(clientX, clientY);
    const target = fromKeyboard ? this.items()[0] : this.element;
    (target ?? this.element).focus({ preventScroll: true });
    // Listeners join after the press that opened the menu has ended its dispatch.
    setTimeout(() => {
      if (!this.isOpen) return;
      document.addEventListener('pointerdown', this.closers.pointerdown, true);
      document.addEventListener('scroll', this.closers.scroll, true);
      window.addEventListener('blur', this.closers.blur);
      window.addEventListener('resize', this.closers.resize);
    }, 0);
  }

  close({ restoreFocus = false } = {}) {
    document.removeEventListener('pointerdown', this.closers.pointerdown, true);
    document.removeEventListener('scroll', this.closers.scroll, true);
    window.removeEventListener('blur', this.closers.blur);
    window.removeEventListener('resize', this.closers.resize);
    if (!this.isOpen) return;
    this.element.hidePopover();
    if (restoreFocus) this.returnFocus();
  }

  makeItem(line) {
    const [id, flagText] = line.split(' ', 2);
    if (id === '0') {
      const separator = document.createElement('div');
      separator.setAttribute('role', 'separator');
      return separator;
    }
    const flags = Number(flagText);
    const item = document.createElement('div');
    item.tabIndex = -1;
    item.textContent = line.slice(id.length + flagText.length + 2);
    item.dataset.command = id;
    item.setAttribute('role', flags & kCheckable ? 'menuitemcheckbox' : 'menuitem');
    if (flags & kCheckable) item.setAttribute('aria-checked', String((flags & kChecked) !== 0));
    if (flags & kGrayed) item.setAttribute('aria-disabled', 'true');
    item.addEventListener('click', () => this.activate(item));
    item.addEventListener('pointermove', () => { if (document.activeElement !== item) item.focus({ preventScroll: true }); });
    return item;
  }

  // Inside the viewport without its scroll bars; a menu taller than the viewport scrolls.
  place(clientX, clientY) {
    const room = document.documentElement;
    const width = room.clientWidth || window.innerWidth;
    const height = room.clientHeight || window.innerHeight;
    if (this.element.offsetHeight > height) this.element.style.maxHeight = `${height}px`;
    this.element.style.left = `${placeInside(clientX, this.element.offsetWidth, width)}px`;
    this.element.style.top = `${placeInside(clientY, this.element.offsetHeight, height)}px`;
  }

  activate(item) {
    if (item.getAttribute('aria-disabled') === 'true') return;
    this.close({ restoreFocus: true });
    this.choose(Number(item.dataset.command));
  }

  onKey(event) {
    const items = this.items();
    const at = items.indexOf(this.element.getRootNode().activeElement);
    const go = (index) => items[(index + items.length) % items.length]?.focus({ preventScroll: true });
    switch (event.key) {
      case 'ArrowDown': go(at + 1); break;
      case 'ArrowUp': go(at < 0 ? -1 : at - 1); break;
      case 'Home': go(0); break;
      case 'End': go(-1); break;
      case 'Enter':
      case ' ':
        if (at >= 0) this.activate(items[at]);
        break;
      case 'Escape':
      case 'Tab':
        this.close({ restoreFocus: true });
        break;
      default: {
        if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return;
        const letter = event.key.toLowerCase();
        const next = items.findIndex((item, i) => i > at && item.textContent.toLowerCase().startsWith(letter));
        const first = items.findIndex((item) => item.textContent.toLowerCase().startsWith(letter));
        if (next >= 0 || first >= 0) go(next >= 0 ? next : first);
      }
    }
    event.preventDefault();
    event.stopPropagation();
  }
}
