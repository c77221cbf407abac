'use strict';
// A stop inside a routine: the call stack with both frames, a frame's parameters and
// locals, another frame selected for watches and variables, an array whose bounds
// start at 1 paged, and steps out of the routine and on to the end; the same program
// launched as an executable.

const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { Session, PROGRAMS } = require('./support');

const FPC = process.env.LUMIVEX_FPC || 'fpc';

const FRAMES = path.join(PROGRAMS, 'Frames.pas');

test('a stop in a routine shows its frames and their variables', async t => {
    const s = new Session('frames');
    t.after(() => s.kill());
    await s.start();

    await t.test('the stack has the routine and the main program', async () => {
        const stop = await s.launchTo({ program: FRAMES }, { [FRAMES]: [23] });
        assert.equal(stop.body.reason, 'breakpoint');
        const r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.deepEqual(r.body.stackFrames.map(f => [f.id, f.name, f.line]),
                         [[1, 'Add', 23], [2, 'Frames', 32]]);
        assert.equal(r.body.totalFrames, 2);
        const paged = await s.dc.stackTraceRequest({ threadId: 1, startFrame: 1, levels: 1 });
        assert.deepEqual(paged.body.stackFrames.map(f => f.name), ['Frames']);
    });

    await t.test('Locals: the parameters, then the locals, the result once', async () => {
        const vars = await s.variables(await s.scope(1, 'Locals'));
        assert.deepEqual(vars.map(v => [v.name, v.value]),
                         [['A', '2'], ['B', '3'], ['Result', '0'], ['Sum', '5'],
                          ['Local', '(Left: 2; Right: 3)']]);
        const local = vars.find(v => v.name === 'Local');
        assert.equal(local.type, 'TPair');
        assert.deepEqual(await s.values(local.variablesReference), { Left: '2', Right: '3' });
    });

    await t.test('another frame is asked in its own scope', async () => {
        assert.equal((await s.evaluate('A', 'watch')).result, '2');
        assert.equal((await s.evaluate('A', 'watch', { frameId: 2 })).result,
                     "E2003 Undeclared identifier: 'A'");
        assert.equal((await s.evaluate('A', 'watch', { frameId: 1 })).result, '2');
        assert.deepEqual(await s.variables(await s.scope(2, 'Locals')), []);
    });

    await t.test('an array from 1 is indexed as declared and paged', async () => {
        const numbers = await s.evaluate('Numbers', 'watch', { frameId: 2 });
        assert.equal(numbers.result, '(10, 20, 30)');
        assert.equal(numbers.indexedVariables, 3);
        assert.deepEqual(await s.values(numbers.variablesReference),
                         { '[1]': '10', '[2]': '20', '[3]': '30' });
        const page = await s.variables(numbers.variablesReference, { start: 1, count: 1 });
        assert.deepEqual(page.map(v => [v.name, v.value, v.evaluateName]),
                         [['[2]', '20', 'Numbers[2]']]);
        assert.equal((await s.evaluate('Numbers[3]', 'hover')).result, '30');
    });

    await t.test('a step out returns to the caller; the program runs to its end', async () => {
        const out = await s.step('stepOut');
        assert.equal(out.body.reason, 'step');
        const r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.equal(r.body.stackFrames[0].name, 'Frames');
        const exited = s.dc.waitForEvent('exited');
        await s.step('continue');
        assert.equal((await exited).body.exitCode, 0);
        assert.equal(s.output.stdout, 'total 5.0\n');
        await s.finish();
    });
});

test('an executable is debugged as it is, its main block named as the program', async t => {
    // Built as the adapter builds a source, in a folder of our own that goes after.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lumivex-dap-exe-'));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const executable = path.join(folder, 'Frames');
    cp.execFileSync(FPC, ['-Mdelphi', '-gw', '-O-', '-vew', `-FU${folder}`, `-o${executable}`, FRAMES],
                    { timeout: 120000, stdio: 'ignore' });
    const s = new Session('frames-executable');
    t.after(() => s.kill());
    await s.start();
    const stop = await s.launchTo({ program: executable }, { [FRAMES]: [23] });
    assert.equal(stop.body.reason, 'breakpoint');
    const r = await s.dc.stackTraceRequest({ threadId: 1 });
    assert.deepEqual(r.body.stackFrames.map(f => [f.name, f.line, f.source.path]),
                     [['Add', 23, FRAMES], ['Frames', 32, FRAMES]]);
    assert.deepEqual(await s.values(await s.scope(1, 'Locals')),
                     { A: '2', B: '3', Result: '0', Sum: '5', Local: '(Left: 2; Right: 3)' });
    await s.finish();
});
