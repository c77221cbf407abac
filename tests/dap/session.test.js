'use strict';
// The example program debugged from start to end the way an editor does it: a
// breakpoint, the stack, the scopes and variables in the IDE's notation, every
// evaluate context, the watch list's context menu with the plug-in's two commands and
// its multiline window, steps, the program's output and its exit.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const { Session, EXAMPLES } = require('./support');

const GREETING = path.join(EXAMPLES, 'Greeting.pas');

test('a session of the example runs from its breakpoint to its end', async t => {
    const s = new Session('session');
    t.after(() => s.kill());
    await s.start();

    await t.test('the breakpoint is verified on its line and hit', async () => {
        const stop = await s.launchTo({ program: GREETING }, { [GREETING]: [24] });
        assert.equal(stop.event, 'stopped');
        assert.equal(stop.body.reason, 'breakpoint');
        assert.match(s.output.console, /Building .*Greeting\.pas/);
    });

    await t.test('the stack names the main program by its source spelling', async () => {
        const r = await s.dc.stackTraceRequest({ threadId: 1 });
        const [top] = r.body.stackFrames;
        assert.equal(top.name, 'Greeting');
        assert.equal(top.line, 24);
        assert.equal(top.source.path, GREETING);
        const threads = await s.dc.threadsRequest();
        assert.deepEqual(threads.body.threads, [{ id: 1, name: 'Greeting' }]);
    });

    await t.test('the globals are in the notation with their declared types', async () => {
        const vars = await s.variables(await s.scope(1, 'Globals'));
        const byName = Object.fromEntries(vars.map(v => [v.name, v]));
        assert.equal(byName.Greeting.value, "'Hello,'#$D#$A'World!'");
        assert.equal(byName.Greeting.type, 'string');
        assert.equal(byName.Arrival.value, '39448.75');
        assert.equal(byName.Arrival.type, 'TDateTime');
        assert.equal(byName.Visitor.value, "(Name: 'World'; Visits: 0)");
        assert.equal(byName.Visitor.namedVariables, 2);
        assert.deepEqual(await s.values(byName.Visitor.variablesReference),
                         { Name: "'World'", Visits: '0' });
        const hex = await s.values(byName.Visitor.variablesReference, { format: { hex: true } });
        assert.equal(hex.Visits, '$0');
    });

    await t.test('a watch is the watch list row, and a hover the notation', async () => {
        assert.equal((await s.evaluate('Greeting', 'watch')).result, "'Hello,'#$D#$A'World!'");
        assert.equal((await s.evaluate('Arrival', 'watch')).result, '39448.75');
        const hover = await s.evaluate('Visitor', 'hover');
        assert.equal(hover.result, "(Name: 'World'; Visits: 0)");
        assert.ok(hover.variablesReference > 0);
        assert.equal((await s.evaluate('Visitor', 'hover', { format: { hex: true } })).result,
                     "(Name: 'World'; Visits: $0)");
        assert.equal((await s.evaluate('Nope', 'watch')).result, "E2003 Undeclared identifier: 'Nope'");
    });

    await t.test('the watch menu shows the plug-in\'s commands and a pick changes the row', async () => {
        let menu = (await s.dc.customRequest('lumivex/watchMenu', { expression: 'Arrival' })).body.items;
        const captions = menu.map(i => i.caption);
        assert.deepEqual(captions.slice(3, 6),
                         ['Copy Watch &Value', 'Show as TDateTime', 'Show Multiline String']);
        assert.equal(menu.find(i => i.caption === 'Show as TDateTime').checked, false);

        const invalidated = s.dc.waitForEvent('invalidated');
        const r = await s.dc.customRequest('lumivex/watchCommand',
                                           { expression: 'Arrival', caption: 'Show as TDateTime' });
        assert.equal(r.body.value, '1/1/2008 6:00:00 PM');
        await invalidated;
        assert.equal((await s.evaluate('Arrival', 'watch')).result, '1/1/2008 6:00:00 PM');
        menu = (await s.dc.customRequest('lumivex/watchMenu', { expression: 'Arrival' })).body.items;
        assert.equal(menu.find(i => i.caption === 'Show as TDateTime').checked, true);
    });

    await t.test('"Show Multiline String" opens a window that is sent as an event', async () => {
        const opened = s.dc.waitForEvent('lumivex/window');
        await s.dc.customRequest('lumivex/watchCommand',
                                 { expression: 'Greeting', caption: 'Show Multiline String' });
        assert.deepEqual((await opened).body,
                         { caption: 'Greeting', text: 'Hello,\r\nWorld!\r\n', visible: true });
        await assert.rejects(
            s.dc.customRequest('lumivex/watchCommand', { expression: 'Greeting', caption: 'Nope' }),
            /has no item "Nope" \(it has "&Edit Watch\.\.\.", /);
    });

    await t.test('repl is the Evaluate/Modify dialog with the plug-in\'s rewrites', async () => {
        assert.equal((await s.evaluate('Greeting,U', 'repl')).result, 'Hello,\r\nWorld!\r\n');
        assert.equal((await s.evaluate('Arrival,t', 'repl')).result, '1/1/2008 6:00:00 PM');
        assert.equal((await s.evaluate('Visitor,X', 'repl')).result, "(Name: 'World'; Visits: $0)");
        assert.equal((await s.evaluate('Visitor', 'repl')).result, "(Name: 'World'; Visits: 0)");
        assert.equal((await s.evaluate('Greeting', 'clipboard')).result, "'Hello,'#$D#$A'World!'");
    });

    await t.test('steps: the window follows the value', async () => {
        await s.step('next');
        const stop = await s.step('next');
        assert.equal(stop.body.reason, 'step');
        const r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.equal(r.body.stackFrames[0].line, 26);
        assert.deepEqual(s.windows.at(-1),
                         { caption: 'Greeting', text: 'Hello,\r\nWorld!\r\nAgain!\r\n', visible: true });
        assert.equal((await s.evaluate('Visitor', 'watch')).result, "(Name: 'World'; Visits: 1)");
    });

    await t.test('continue comes back to the breakpoint, then runs to the end', async () => {
        const again = await s.step('continue');
        assert.equal(again.body.reason, 'breakpoint');
        const cleared = await s.dc.setBreakpointsRequest({ source: { path: GREETING }, breakpoints: [] });
        assert.deepEqual(cleared.body.breakpoints, []);
        const exited = s.dc.waitForEvent('exited');
        const end = await s.step('continue');
        assert.equal(end.event, 'terminated');
        assert.equal((await exited).body.exitCode, 0);
        assert.equal(s.output.stdout, 'Hello,\r\nWorld!\r\nAgain!\r\nAgain!\r\nAgain!\n');
    });

    await t.test('disconnect ends the adapter and leaves nothing', async () => {
        await s.finish();
    });
});
