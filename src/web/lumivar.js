// SPDX-FileCopyrightText: The Lumivar developers
// SPDX-License-Identifier: MIT
// The page's window over the core (lumivar-core.wasm): it builds the
// controls from the core's description of the window, hands every edit,
// click and preset choice to the core and shows what the form holds. Every
// text from outside (the language module, the browser's storage, an error)
// is shown as text, never as markup.
'use strict';

(() => {
    const VERSION = '@LUMIVAR_WEB_VERSION@';
    const PROGRAM_FILE = 'lumivar-core.wasm';
    // Where the language button keeps its choice, as the desktop keeps its
    // override (the core's codes); none, the browser's language decides.
    const STORE_KEY = 'lumivar.language';
    const PARTS = {form: 0, messages: 1, speech: 2};
    const LONG_PRESS_MS = 500;

    let core = null;
    let api = null;
    let modules = []; // the codes of the language modules beside the page
    let english = false;
    const boxes = new Map();  // component name -> <input>
    const labels = new Map(); // component name -> <label>
    const states = new Map(); // component name -> element with the spoken state
    let announceTimer = 0;
    const pendingErrors = [];
    let errorReturnFocus = null;

    const $ = (id) => document.getElementById(id);

    function withText(module, text, use) {
        const size = module.lengthBytesUTF8(text) + 1;
        const pointer = module._malloc(size);
        try {
            module.stringToUTF8(text, pointer, size);
            return use(pointer, size - 1);
        } finally {
            module._free(pointer);
        }
    }

    // A text as UTF-16 code units, as the core counts a box's positions.
    function withUtf16(module, text, use) {
        const pointer = module._malloc(text.length * 2 + 2);
        try {
            for (let i = 0; i < text.length; ++i)
                module.HEAPU16[(pointer >> 1) + i] = text.charCodeAt(i);
            return use(pointer, text.length);
        } finally {
            module._free(pointer);
        }
    }

    function bind(module) {
        const s = 'string', n = 'number';
        return {
            start: module.cwrap('lv_start', null, []),
            // A catalogue's text handed over as UTF-8 with its length (it
            // may hold anything, a NUL too).
            checkCatalogue: (text) => withText(module, text, (pointer, length) =>
                module.ccall('lv_check_catalogue', n, [n, n], [pointer, length]) === 1),
            loadCatalogue: (part, text) => withText(module, text, (pointer, length) =>
                module.ccall('lv_load_catalogue', n, [n, n, n], [part, pointer, length]) === 1),
            tr: module.cwrap('lv_tr', s, [n, s]),
            edit: module.cwrap('lv_edit', n, [s, s]),
            click: module.cwrap('lv_click', n, [s]),
            preset: module.cwrap('lv_preset', n, [s]),
            state: module.cwrap('lv_state', s, []),
            takeErrors: module.cwrap('lv_take_errors', s, [s]),
            errorText: module.cwrap('lv_error_text', s, [s]),
            announcement: module.cwrap('lv_announcement', s, [s]),
            announcePause: module.cwrap('lv_announce_pause', n, []),
            readResults: module.cwrap('lv_read_results', s, []),
            copyResults: module.cwrap('lv_copy_results', s, []),
            wholeNumber: (text, position) => withUtf16(module, text, (pointer, length) =>
                module.ccall('lv_whole_number', n, [n, n, n], [pointer, length, position])),
            copiedRange: (text, start, end) => withUtf16(module, text, (pointer, length) =>
                module.ccall('lv_copied_range', n, [n, n, n, n], [pointer, length, start, end])),
            layout: module.cwrap('lv_layout', s, []),
            presets: module.cwrap('lv_presets', s, []),
            moduleCodes: module.cwrap('lv_module_codes', s, [s, s]),
            moduleFile: module.cwrap('lv_module_file', s, [s]),
            languageChoice: module.cwrap('lv_language_choice', s, [s, s, s]),
            chosenLanguage: module.cwrap('lv_chosen_language', s, [s]),
            englishModules: module.cwrap('lv_english_modules', s, []),
        };
    }

    // --- The language -------------------------------------------------------

    function readStoredChoice() {
        try {
            return window.localStorage.getItem(STORE_KEY) || '';
        } catch (error) {
            return ''; // storage blocked: the browser's languages decide
        }
    }

    // A module's parts, one catalogue text each (not yet checked); throws a
    // message naming the file and what failed.
    async function fetchModule(code) {
        const file = api.moduleFile(code);
        let response;
        try {
            response = await fetch(file, {credentials: 'same-origin'});
        } catch (error) {
            throw file + ': ' + String(error && error.message || error);
        }
        if (!response.ok)
            throw file + ': HTTP ' + response.status;
        const text = await response.text();
        let parts;
        try {
            parts = JSON.parse(text);
        } catch (error) {
            throw file + ': ' + String(error && error.message || error);
        }
        for (const part of Object.keys(PARTS))
            if (!parts || typeof parts[part] !== 'string')
                throw file + ': ' + part;
        return parts;
    }

    // The name of the first part the core rejects, or '' when all are good.
    function brokenPart(parts) {
        return Object.keys(PARTS).find((part) => !api.checkCatalogue(parts[part])) || '';
    }

    function moduleError(detail) {
        return api.tr(PARTS.messages, 'Das englische Sprachmodul fehlt oder ist beschädigt: %1').replace('%1', () => detail);
    }

    function browserLanguage() {
        return (navigator.languages && navigator.languages[0]) || navigator.language || '';
    }

    async function chooseLanguage() {
        const codes = JSON.parse(api.moduleCodes(readStoredChoice(), browserLanguage()));
        for (const code of codes) {
            if (!modules.includes(code))
                continue;
            try {
                const parts = await fetchModule(code);
                const broken = brokenPart(parts);
                if (broken)
                    throw api.moduleFile(code) + ': ' + broken;
                for (const [part, index] of Object.entries(PARTS))
                    api.loadCatalogue(index, parts[part]);
                english = true;
            } catch (detail) {
                // The page stays German, and says why.
                showError(api.tr(PARTS.form, 'Lumivar'), api.errorText(moduleError(String(detail))));
            }
            return;
        }
    }

    // The modules beside the page that are whole, for the core's choice of
    // what the German button stores.
    async function goodModules() {
        const good = [];
        for (const code of modules) {
            try {
                if (!brokenPart(await fetchModule(code)))
                    good.push(code);
            } catch (detail) {
                // missing or damaged: not a module that loads
            }
        }
        return good;
    }

    // The language button: check the module, store the choice (or remove it),
    // reload (the page's restart). A failure leaves the choice and the page
    // as they were, and says what failed.
    async function switchLanguage() {
        const caption = $('ButtonLanguage').textContent;
        if (!english) {
            try {
                const code = api.chosenLanguage(caption);
                const broken = brokenPart(await fetchModule(code));
                if (broken)
                    throw api.moduleFile(code) + ': ' + broken;
            } catch (detail) {
                showError(api.tr(PARTS.form, 'Lumivar'), api.errorText(moduleError(String(detail))));
                return;
            }
        }
        const choice = api.languageChoice(caption, browserLanguage(), (await goodModules()).join(','));
        let failure = '';
        try {
            if (choice)
                window.localStorage.setItem(STORE_KEY, choice);
            else
                window.localStorage.removeItem(STORE_KEY);
            if (window.localStorage.getItem(STORE_KEY) !== (choice || null))
                failure = STORE_KEY;
        } catch (error) {
            failure = String(error && error.message || error);
        }
        if (failure) {
            showError(api.tr(PARTS.form, 'Lumivar'),
                      api.errorText(api.tr(PARTS.messages, 'Die Spracheinstellung konnte nicht gespeichert werden: %1')
                                        .replace('%1', () => failure)));
            return;
        }
        window.location.reload();
    }

    // --- The error box ----------------------------------------------------

    function showError(caption, text) {
        pendingErrors.push({caption, text});
        const box = $('ErrorBox');
        if (!box.open)
            nextError();
    }

    function nextError() {
        const box = $('ErrorBox');
        const error = pendingErrors.shift();
        if (!error)
            return;
        if (!errorReturnFocus)
            errorReturnFocus = document.activeElement;
        $('ErrorCaption').textContent = error.caption;
        $('ErrorText').textContent = error.text;
        box.showModal();
        $('ErrorOK').focus();
    }

    function setUpErrorBox() {
        const box = $('ErrorBox');
        $('ErrorOK').addEventListener('click', () => box.close());
        box.addEventListener('close', () => {
            if (pendingErrors.length) {
                nextError();
                return;
            }
            // Back where the user was; at the start, the first box.
            const focus = errorReturnFocus && errorReturnFocus !== document.body ? errorReturnFocus
                                                                                 : boxes.get('EditObjektGroesse');
            errorReturnFocus = null;
            if (focus && focus.focus)
                focus.focus();
        });
    }

    // --- Mirroring the form -------------------------------------------------

    function refresh(editedBox) {
        const state = JSON.parse(api.state());
        for (const [name, box] of boxes) {
            const shown = state.boxes[name];
            if (box.value !== shown.text) {
                if (box === editedBox) {
                    const caret = box.selectionStart;
                    box.value = shown.text;
                    box.setSelectionRange(caret, caret);
                } else {
                    box.value = shown.text;
                }
            }
            // The form's colour as it stores it, in hex (for tools and tests);
            // the core's backgrounds for a light and a dark screen; none, the
            // page's box colour.
            const color = shown.color.toString(16).padStart(8, '0');
            if (box.dataset.color !== color) {
                box.dataset.color = color;
                for (const scheme of ['light', 'dark']) {
                    const rgb = shown[scheme];
                    if (rgb)
                        box.style.setProperty('--' + scheme, `rgb(${rgb.join(',')})`);
                    else
                        box.style.removeProperty('--' + scheme);
                }
            }
            if (box.getAttribute('aria-label') !== shown.name)
                box.setAttribute('aria-label', shown.name);
            const description = states.get(name);
            if (description.textContent !== shown.state)
                description.textContent = shown.state;
        }
        for (const [name, bold] of Object.entries(state.bold))
            labels.get(name).classList.toggle('bold', bold);
        for (const error of JSON.parse(api.takeErrors(PROGRAM_FILE)))
            showError(error.caption, error.text);
        window.clearTimeout(announceTimer);
        announceTimer = window.setTimeout(announce, api.announcePause());
    }

    function say(text) {
        const announcer = $('Announcer');
        // The same words twice are still news.
        announcer.textContent = announcer.textContent === text ? text + '\u00a0' : text;
    }

    function announce() {
        const focused = document.activeElement && boxes.has(document.activeElement.id) ? document.activeElement.id : '';
        const text = api.announcement(focused);
        if (text)
            say(text);
    }

    // --- Building the window ----------------------------------------------

    function buildForm() {
        const layout = JSON.parse(api.layout());
        const form = $('LumivarForm');
        form.replaceChildren();
        document.title = layout.caption;
        $('Caption').textContent = layout.caption;
        form.setAttribute('aria-labelledby', 'Caption');
        for (const control of layout.controls) {
            let element;
            if (control.kind === 'label') {
                element = document.createElement(control.buddy ? 'label' : 'p');
                element.textContent = control.caption;
                if (control.buddy) {
                    element.htmlFor = control.buddy;
                    labels.set(control.name, element);
                } else {
                    element.className = 'info';
                }
            } else if (control.kind === 'edit') {
                element = document.createElement('input');
                element.id = control.name;
                element.type = 'text';
                element.autocomplete = 'off';
                element.spellcheck = false;
                element.setAttribute('autocapitalize', 'off');
                element.setAttribute('autocorrect', 'off');
                // A keypad with a decimal sign; its comma types a point.
                element.inputMode = 'decimal';
                const description = document.createElement('span');
                description.id = control.name + 'State';
                description.className = 'spoken';
                states.set(control.name, description);
                element.setAttribute('aria-describedby', description.id);
                if (control.enabled) {
                    wireInput(element);
                } else {
                    // A result: selectable and copyable, not typed into, not in
                    // the tab order.
                    element.readOnly = true;
                    element.tabIndex = -1;
                    element.addEventListener('dblclick', () => selectWholeNumber(element));
                    element.addEventListener('copy', (event) => copyResult(element, event));
                }
                boxes.set(control.name, element);
                $('States').appendChild(description);
            } else {
                element = document.createElement('button');
                element.type = 'button';
                element.textContent = control.caption;
                if (control.description)
                    element.title = control.description;
                wireButton(element, control.name);
            }
            element.id = control.name;
            for (const key of ['left', 'top', 'width', 'height'])
                element.style.setProperty('--' + key, control[key] + 'px');
            form.appendChild(element);
        }
        const image = boxes.get('EditBildGroesse');
        image.setAttribute('aria-haspopup', 'menu');
        image.setAttribute('aria-controls', 'PopupMenu1');
    }

    function wireInput(box) {
        box.addEventListener('beforeinput', (event) => {
            // A German phone's decimal keypad has a comma and no point: what
            // the comma types is the decimal point, so that what the box shows
            // is what is computed.
            if (event.inputType === 'insertText' && event.data && event.data.includes(',')) {
                event.preventDefault();
                const text = event.data.replaceAll(',', '.');
                if (!document.execCommand('insertText', false, text)) {
                    box.setRangeText(text, box.selectionStart, box.selectionEnd, 'end');
                    takeEdit(box);
                }
            }
        });
        box.addEventListener('input', () => takeEdit(box));
        box.addEventListener('contextmenu', (event) => {
            if (box.id === 'EditBildGroesse') {
                event.preventDefault();
                openMenu(box, event.clientX, event.clientY);
            }
        });
        if (box.id === 'EditBildGroesse')
            wireMenuKeys(box);
    }

    function takeEdit(box) {
        api.edit(box.id, box.value);
        refresh(box);
    }

    function wireButton(button, name) {
        // Space presses a button, Enter none, as in the desktop windows.
        button.addEventListener('keydown', (event) => {
            if (event.key === 'Enter')
                event.preventDefault();
        });
        if (name === 'ButtonLanguage') {
            button.addEventListener('click', () => { switchLanguage(); });
            return;
        }
        button.addEventListener('click', () => {
            api.click(name);
            refresh(null);
        });
    }

    // A double click selects the whole number: everything between blanks.
    function selectWholeNumber(box) {
        const range = api.wholeNumber(box.value, box.selectionStart || 0);
        const start = Math.floor(range / 65536), end = range % 65536;
        if (end > start)
            box.setSelectionRange(start, end);
    }

    // The copy keys in a result box copy its selection, or its whole text
    // when nothing is selected.
    function copyResult(box, event) {
        const range = api.copiedRange(box.value, box.selectionStart || 0, box.selectionEnd || 0);
        const start = Math.floor(range / 65536), end = range % 65536;
        event.clipboardData.setData('text/plain', box.value.slice(start, end));
        event.preventDefault();
    }

    // Ctrl+Shift+C copies every result ("caption<TAB>value" a line), Ctrl+
    // Shift+R reads them out.
    function wireWindowKeys() {
        document.addEventListener('keydown', (event) => {
            if (!event.ctrlKey || !event.shiftKey || event.altKey || $('ErrorBox').open)
                return;
            const key = event.key.toLowerCase();
            if (key === 'c') {
                event.preventDefault();
                const copy = JSON.parse(api.copyResults());
                if (!copy.clipboard) {
                    say(copy.said);
                    return;
                }
                navigator.clipboard.writeText(copy.clipboard).then(
                    () => say(copy.said),
                    (error) => showError(api.tr(PARTS.form, 'Lumivar'), api.errorText(String(error && error.message || error))));
            } else if (key === 'r') {
                event.preventDefault();
                say(api.readResults());
            }
        });
    }

    // --- The preset menu ----------------------------------------------------

    let menuOwner = null;

    // A caption marked by the core ("&Kleinbild", "&&" an "&" of its own):
    // its text, the key underlined; returns the key in lower case ('' none).
    function withAccessKey(element, marked) {
        let key = '';
        let text = '';
        for (let i = 0; i < marked.length; ++i) {
            if (marked[i] === '&' && marked[i + 1] === '&') {
                text += '&';
                ++i;
            } else if (marked[i] === '&' && i + 1 < marked.length && !key) {
                element.append(text);
                text = '';
                const underlined = document.createElement('u');
                key = marked[++i];
                underlined.textContent = key;
                element.append(underlined);
            } else {
                text += marked[i];
            }
        }
        element.append(text);
        return key.toLowerCase();
    }

    function buildMenu() {
        const menu = $('PopupMenu1');
        menu.replaceChildren();
        menu.setAttribute('aria-label', api.tr(PARTS.form, 'Bildgröße [mm]'));
        for (const format of JSON.parse(api.presets())) {
            const entry = document.createElement('div');
            entry.setAttribute('role', 'menuitem');
            entry.setAttribute('aria-haspopup', 'menu');
            entry.setAttribute('aria-expanded', 'false');
            entry.tabIndex = -1;
            entry.id = format.name;
            entry.dataset.key = withAccessKey(entry, format.caption);
            const submenu = document.createElement('div');
            submenu.className = 'menu';
            submenu.setAttribute('role', 'menu');
            submenu.setAttribute('aria-label', entry.textContent);
            submenu.hidden = true;
            for (const item of format.items) {
                const choice = document.createElement('div');
                choice.setAttribute('role', 'menuitem');
                choice.tabIndex = -1;
                choice.id = item.name;
                choice.dataset.key = withAccessKey(choice, item.caption);
                choice.addEventListener('click', (event) => {
                    event.stopPropagation();
                    choosePreset(item.name);
                });
                submenu.appendChild(choice);
            }
            entry.addEventListener('click', (event) => {
                event.stopPropagation();
                openSubmenu(entry, true);
            });
            entry.addEventListener('pointerenter', () => openSubmenu(entry, false));
            menu.appendChild(entry);
            menu.appendChild(submenu);
        }
        menu.addEventListener('keydown', menuKey);
        document.addEventListener('pointerdown', (event) => {
            if (!menu.hidden && !menu.contains(event.target))
                closeMenu(false);
        });
    }

    function submenuOf(entry) {
        return entry.nextElementSibling;
    }

    function openMenu(owner, x, y) {
        const menu = $('PopupMenu1');
        menuOwner = owner;
        menu.hidden = false;
        const width = menu.offsetWidth, height = menu.offsetHeight;
        const left = Math.max(0, Math.min(x, document.documentElement.clientWidth - width));
        const top = Math.max(0, Math.min(y, window.innerHeight - height));
        menu.style.left = left + window.scrollX + 'px';
        menu.style.top = top + window.scrollY + 'px';
        for (const entry of menu.querySelectorAll(':scope > [role=menuitem]'))
            closeSubmenu(entry);
        menu.querySelector('[role=menuitem]').focus();
    }

    function closeSubmenu(entry) {
        submenuOf(entry).hidden = true;
        entry.setAttribute('aria-expanded', 'false');
    }

    function openSubmenu(entry, focusFirst) {
        const menu = $('PopupMenu1');
        for (const other of menu.querySelectorAll(':scope > [role=menuitem]'))
            if (other !== entry)
                closeSubmenu(other);
        const submenu = submenuOf(entry);
        submenu.hidden = false;
        entry.setAttribute('aria-expanded', 'true');
        const box = entry.getBoundingClientRect();
        const width = submenu.offsetWidth, height = submenu.offsetHeight;
        let left = box.right, top = box.top;
        if (left + width > document.documentElement.clientWidth)
            left = Math.max(0, box.left - width);
        if (left < 0 || left + width > document.documentElement.clientWidth)
            left = 0;
        top = Math.max(0, Math.min(top, window.innerHeight - height));
        submenu.style.position = 'fixed';
        submenu.style.left = left + 'px';
        submenu.style.top = top + 'px';
        if (focusFirst)
            submenu.querySelector('[role=menuitem]').focus();
    }

    function closeMenu(refocus) {
        const menu = $('PopupMenu1');
        if (menu.hidden)
            return;
        menu.hidden = true;
        for (const entry of menu.querySelectorAll(':scope > [role=menuitem]'))
            closeSubmenu(entry);
        if (refocus && menuOwner)
            menuOwner.focus();
    }

    function choosePreset(itemName) {
        closeMenu(true);
        api.preset(itemName);
        refresh(null);
    }

    function menuKey(event) {
        const item = document.activeElement;
        if (!item || item.getAttribute('role') !== 'menuitem')
            return;
        const list = item.parentElement;
        const items = Array.from(list.children).filter((child) => child.getAttribute('role') === 'menuitem');
        const index = items.indexOf(item);
        const inSubmenu = list.id !== 'PopupMenu1';
        const entryOf = () => list.previousElementSibling;
        let handled = true;
        switch (event.key) {
        case 'ArrowDown':
            items[(index + 1) % items.length].focus();
            break;
        case 'ArrowUp':
            items[(index + items.length - 1) % items.length].focus();
            break;
        case 'Home':
            items[0].focus();
            break;
        case 'End':
            items[items.length - 1].focus();
            break;
        case 'ArrowRight':
            if (!inSubmenu)
                openSubmenu(item, true);
            break;
        case 'ArrowLeft':
            if (inSubmenu) {
                closeSubmenu(entryOf());
                entryOf().focus();
            }
            break;
        case 'Escape':
            if (inSubmenu) {
                closeSubmenu(entryOf());
                entryOf().focus();
            } else {
                closeMenu(true);
            }
            break;
        case 'Enter':
        case ' ':
            item.click();
            break;
        case 'Tab':
            closeMenu(true);
            break;
        default: {
            const key = event.key.length === 1 ? event.key.toLowerCase() : '';
            const match = key && !event.ctrlKey && !event.altKey && !event.metaKey &&
                          items.find((candidate) => candidate.dataset.key === key);
            if (match) {
                if (inSubmenu)
                    match.click();
                else
                    openSubmenu(match, true);
            } else {
                handled = false;
            }
        }
        }
        if (handled) {
            event.preventDefault();
            event.stopPropagation();
        }
    }

    // Shift+F10 and the Menu key open the preset menu from the keyboard; a
    // long press opens it on a touch screen.
    function wireMenuKeys(box) {
        box.addEventListener('keydown', (event) => {
            if ((event.key === 'F10' && event.shiftKey) || event.key === 'ContextMenu') {
                event.preventDefault();
                const place = box.getBoundingClientRect();
                openMenu(box, place.left, place.bottom);
            }
        });
        let timer = 0;
        let start = null;
        box.addEventListener('pointerdown', (event) => {
            if (event.pointerType !== 'touch')
                return;
            start = {x: event.clientX, y: event.clientY};
            window.clearTimeout(timer);
            timer = window.setTimeout(() => {
                start = null;
                openMenu(box, event.clientX, event.clientY);
            }, LONG_PRESS_MS);
        });
        const cancel = () => {
            window.clearTimeout(timer);
            start = null;
        };
        box.addEventListener('pointerup', cancel);
        box.addEventListener('pointercancel', cancel);
        box.addEventListener('pointermove', (event) => {
            if (start && Math.hypot(event.clientX - start.x, event.clientY - start.y) > 10)
                cancel();
        });
    }

    // --- Start ------------------------------------------------------------

    async function start() {
        setUpErrorBox();
        try {
            core = await LumivarCore({locateFile: (file) => file});
        } catch (error) {
            $('ErrorCaption').textContent = 'Lumivar';
            $('ErrorText').textContent = PROGRAM_FILE + ': ' + String(error && error.message || error);
            $('ErrorBox').showModal();
            return;
        }
        api = bind(core);
        modules = JSON.parse(api.englishModules());
        await chooseLanguage();
        api.start();
        document.documentElement.lang = english ? 'en' : 'de';
        buildForm();
        buildMenu();
        wireWindowKeys();
        refresh(null);
        window.clearTimeout(announceTimer);
        if (!$('ErrorBox').open)
            boxes.get('EditObjektGroesse').focus();
        document.documentElement.dataset.ready = VERSION;
        // The moment the first box takes typing and computes (the benchmark).
        performance.mark('lumivar-ready');
        // The worker keeps the page for use offline. A page it serves asks
        // at once whether there is a newer one (the browser would only ask
        // some time after the visit).
        if ('serviceWorker' in navigator && window.isSecureContext) {
            navigator.serviceWorker.getRegistration()
                .then((kept) => kept ? kept.update() : navigator.serviceWorker.register('sw.js'))
                .catch(() => {}); // offline, or no worker: the page works without
        }
    }

    start();
})();
