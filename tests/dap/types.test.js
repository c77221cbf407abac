'use strict';
// A program started at its entry, stepped into and out of a routine, and every kind
// of value the engine shows as a variable: records, arrays from 0, sets by their
// members, enumerations, Booleans, floats, and hexadecimal on request.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { Session, ENGINE_PROGRAMS } = require('./support');

const TYPES = path.join(ENGINE_PROGRAMS, 'Types.pas');
// The lines of the main block, found by their text: the program grows.
const lineOf = match =>
    fs.readFileSync(TYPES, 'utf8').split('\n').findIndex(match) + 1;
const MAIN_FIRST = lineOf(l => l === '  Fill;');
const MAIN_STOP = lineOf(l => l.includes('{ STOP }'));

test('the entry, steps into and out of a routine, and the values of every kind', async t => {
    const s = new Session('types');
    t.after(() => s.kill());
    await s.start();

    await t.test('stopOnEntry stops at the main block\'s first line', async () => {
        const stop = await s.launchTo({ program: TYPES, stopOnEntry: true, ide: '2006' });
        assert.equal(stop.body.reason, 'entry');
        const r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.deepEqual([r.body.stackFrames[0].name, r.body.stackFrames[0].line], ['Types', MAIN_FIRST]);
    });

    await t.test('step in enters the routine, step out leaves it', async () => {
        await s.step('stepIn');
        let r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.deepEqual(r.body.stackFrames.map(f => f.name), ['Fill', 'Types']);
        await s.step('stepOut');
        r = await s.dc.stackTraceRequest({ threadId: 1 });
        assert.deepEqual(r.body.stackFrames.map(f => [f.name, f.line]), [['Types', MAIN_STOP]]);
    });

    await t.test('globals of every kind, with their parts', async () => {
        const vars = await s.variables(await s.scope(1, 'Globals'));
        const byName = Object.fromEntries(vars.map(v => [v.name, v]));
        const value = name => byName[name].value;
        assert.equal(value('Color'), 'clGreen');
        assert.equal(value('Done'), 'True');
        assert.equal(value('Ratio'), '0.1');
        assert.equal(value('Count'), '-7');
        assert.equal(value('Nothing'), 'nil');
        assert.equal(value('Point'), "(X: 1; Y: 2; Name: 'pt')");
        assert.deepEqual(await s.values(byName.Point.variablesReference),
                         { X: '1', Y: '2', Name: "'pt'" });
        assert.equal(value('Numbers'), '(1, 2, 255)');
        assert.equal(byName.Numbers.indexedVariables, 3);
        assert.deepEqual(await s.values(byName.Numbers.variablesReference,
                                        { format: { hex: true } }),
                         { '[0]': '$1', '[1]': '$2', '[2]': '$FF' });
        assert.equal(value('Colors'), '[clRed, clBlue]');
        assert.deepEqual(Object.values(await s.values(byName.Colors.variablesReference)),
                         ['clRed', 'clBlue']);
        // Types as declared, beside values of every kind.
        assert.equal(byName.Colors.type, 'set of TColor');
        assert.equal(byName.Numbers.type, 'array[0..2] of Integer');
        assert.equal(byName.Point.type, 'TPoint3');
        assert.equal(byName.Count.type, 'Integer');
        // Arrays longer than gdb prints, counted whole and paged to their last element.
        for (const [name, type] of [['Longer', 'array[0..4096] of Integer'],
                                    ['LongerDyn', 'array of Integer']]) {
            assert.equal(byName[name].indexedVariables, 4097, name);
            assert.equal(byName[name].type, type);
            const ref = byName[name].variablesReference;
            assert.deepEqual(await s.values(ref, { start: 4095, count: 10 }),
                             { '[4095]': '5', '[4096]': '9' });
            assert.deepEqual(await s.values(ref, { start: 4097, count: 10 }), {});
        }
        const hex = await s.variables(await s.scope(1, 'Globals'), { format: { hex: true } });
        assert.equal(hex.find(v => v.name === 'Count').value, '$FFFFFFF9');
    });

    await t.test('the modifiers of the Evaluate/Modify dialog', async () => {
        assert.equal((await s.evaluate('Numbers,X', 'repl')).result, '($1, $2, $FF)');
        assert.equal((await s.evaluate('Count', 'repl', { format: { hex: true } })).result,
                     '$FFFFFFF9');
        assert.equal((await s.evaluate('Letter,D', 'repl')).result, '90');
        assert.equal((await s.evaluate('When,T', 'repl')).result, '1/1/2008 6:00:00 PM');
    });

    await t.test('clipboard copies a text past the print limit whole; hover keeps the limit', async () => {
        let text = '';
        for (let k = 1; k <= 5000; ++k)
            text += String.fromCharCode(97 + k % 26);
        assert.equal((await s.evaluate('LongText', 'clipboard')).result, `'${text}'`);
        assert.equal((await s.evaluate('LongText', 'hover')).result, `'${text.slice(0, 4096)}'...`);
        await s.finish();
    });
});
