// The settings form: built control by control from the shared control table
// (platform/settings_dialog.h) by web_platform.cpp, then run until OK or cancel.
(function (qv, page) {
    'use strict';
    var $ = page.$;
    var dialog = null;

    // "&Oki": the letter after & is the access key, shown underlined.
    function labelWithAccessKey(element, text) {
        var i = text.indexOf('&');
        if (i < 0 || i + 1 >= text.length) {
            element.appendChild(document.createTextNode(text));
            return;
        }
        element.appendChild(document.createTextNode(text.slice(0, i)));
        var u = document.createElement('u');
        u.textContent = text.charAt(i + 1);
        element.appendChild(u);
        element.appendChild(document.createTextNode(text.slice(i + 2)));
        element.accessKey = text.charAt(i + 1).toLowerCase();
    }

    function place(element, x, y, w, h) {
        element.style.position = 'absolute';
        element.style.left = x + 'px';
        element.style.top = y + 'px';
        element.style.width = w + 'px';
        element.style.height = h + 'px';
    }

    qv.dialogBegin = function (caption, w, h) {
        var box = document.createElement('div');
        box.id = 'qv-dialog';
        box.className = 'qv-dialog';
        box.setAttribute('role', 'dialog');
        box.setAttribute('aria-label', caption);
        var title = document.createElement('div');
        title.className = 'qv-caption';
        title.textContent = caption;
        var form = document.createElement('form');
        form.className = 'qv-body';
        form.style.position = 'relative';
        form.style.width = w + 'px';
        form.style.height = h + 'px';
        box.appendChild(title);
        box.appendChild(form);
        dialog = { box: box, form: form, list: null, fullscreen: null, sound: null, ok: null, cancel: null };
    };

    // Control classes, styles and ids as in the control table.
    var k = page.constants, cls = k.DialogControlClass, style = k.dialogStyle;

    qv.dialogControl = function (controlClass, id, text, x, y, w, h, controlStyle) {
        var element;
        if (controlClass === cls.button && (controlStyle & style.buttonTypeMask) === style.autoCheckBox) {
            // An automatic check box; the dialog starts with both boxes checked.
            element = document.createElement('label');
            element.className = 'qv-check';
            var input = document.createElement('input');
            input.type = 'checkbox';
            input.checked = true;
            input.id = 'qv-control-' + id;
            element.appendChild(input);
            labelWithAccessKey(element, text);
            if (id === k.idcFullscreen) dialog.fullscreen = input;
            if (id === k.idcSound) dialog.sound = input;
        } else if (controlClass === cls.button) {
            element = document.createElement('button');
            element.type = id === k.idOk ? 'submit' : 'button';
            element.id = 'qv-control-' + id;
            labelWithAccessKey(element, text);
            if (id === k.idOk) dialog.ok = element;
            if (id === k.idCancel) dialog.cancel = element;
        } else if (controlClass === cls.staticText) {
            element = document.createElement('span');
            element.className = 'qv-static';
            element.textContent = text;
        } else if (controlClass === cls.listBox) {
            element = document.createElement('select');
            element.id = 'qv-control-' + id;
            element.size = 11;
            element.setAttribute('aria-label', 'Upplösning');
            dialog.list = element;
        } else {
            return;
        }
        place(element, x, y, w, h);
        dialog.form.appendChild(element);
    };

    qv.dialogListEntry = function (text, selected) {
        var option = document.createElement('option');
        option.textContent = text;
        option.value = String(dialog.list.options.length);
        dialog.list.appendChild(option);
        if (selected) dialog.list.selectedIndex = dialog.list.options.length - 1;
    };

    qv.dialogRun = function (wakeUp) {
        var d = dialog;
        var done = false;
        var answer = k.dialogAnswer;
        function finish(word) {
            if (done) return;
            done = true;
            d.box.remove();
            document.removeEventListener('keydown', onKey, true);
            wakeUp(word);
        }
        function ok() {
            var index = d.list.selectedIndex < 0 ? 0 : d.list.selectedIndex;
            var fullscreen = d.fullscreen.checked, sound = d.sound.checked;
            // "&Oki" is the user's gesture: the browser lets sound and full screen start
            // only from one.
            if (sound) page.audio.prepare();
            if (fullscreen) page.requestFullscreen();
            qv.state = 'show';
            finish(index | (fullscreen ? answer.fullscreen : 0) | (sound ? answer.sound : 0));
        }
        function cancel() {
            qv.state = 'cancelled';
            page.status('Cancelled: no show.');
            finish(answer.cancel);
        }
        function onKey(e) {
            if (e.key === 'Enter') {
                e.preventDefault();
                if (document.activeElement === d.cancel) cancel(); else ok();
            } else if (e.key === 'Escape') {
                e.preventDefault();
                cancel();
            }
        }
        d.form.addEventListener('submit', function (e) { e.preventDefault(); ok(); });
        d.cancel.addEventListener('click', cancel);
        // A double click on a list entry only selects it.
        document.addEventListener('keydown', onKey, true);
        $('qv-stage').appendChild(d.box);
        qv.state = 'dialog';
        page.status('');
        d.ok.focus();
    };
})(QV, qvPage);
