import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearFocusTraceLog, describeActiveElement, enableFocusTrace, focusTrace, FOCUS_TRACE_STORAGE_KEY, getFocusTraceLog, installFocusTraceGlobals, isFocusTraceEnabled, LOG_LIMIT } from './focus-trace';

// Fresh modules: the trace puts its switches on the window once per module.
afterEach(() => {
	enableFocusTrace(false);
	clearFocusTraceLog();
	document.body.innerHTML = '';
	vi.restoreAllMocks();
});

describe('the focus trace', () => {
	it('records nothing while off, and keeps the last 400 entries once on: the 401st drops the first', () => {
		vi.spyOn(console, 'debug').mockImplementation(() => {});
		focusTrace('paragraph.blur.skipped', { blockId: 'a' });
		expect(getFocusTraceLog()).toEqual([]);
		enableFocusTrace();
		expect(localStorage.getItem(FOCUS_TRACE_STORAGE_KEY)).toBe('1');
		clearFocusTraceLog();
		for (let i = 1; i <= LOG_LIMIT + 1; i++) focusTrace('step', { i });
		const log = getFocusTraceLog();
		expect(log.length).toBe(400);
		expect([log[0].seq, log[0].i, log[399].seq]).toEqual([2, 2, 401]);
		expect((window as unknown as { __SCRIVET_FOCUS_TRACE_LOG: unknown }).__SCRIVET_FOCUS_TRACE_LOG).toBe(log);
		enableFocusTrace(false);
		expect(isFocusTraceEnabled()).toBe(false);
		expect(localStorage.getItem(FOCUS_TRACE_STORAGE_KEY)).toBe(null);
		expect(getFocusTraceLog().at(-1)?.event).toBe('trace.disabled');
	});

	it('describes the focused element, an editing surface with its block id', () => {
		expect(describeActiveElement()).toBe('body');
		document.body.innerHTML = '<div id="s" class="md-inline-surface one two" tabindex="0" data-md-inline-surface="b1"></div>';
		(document.getElementById('s') as HTMLElement).focus();
		expect(describeActiveElement()).toBe('div#s.md-inline-surface.one[surface=b1]');
	});

	it('puts its switches on the window once', () => {
		installFocusTraceGlobals();
		const w = window as unknown as Record<string, () => void>;
		const enable = w.enableScrivetFocusTrace;
		installFocusTraceGlobals();
		expect(w.enableScrivetFocusTrace).toBe(enable);
		w.enableScrivetFocusTrace();
		expect(isFocusTraceEnabled()).toBe(true);
		w.disableScrivetFocusTrace();
		expect(isFocusTraceEnabled()).toBe(false);
	});

	it('reads the stored switch at most once (every key asks for it), and follows another page turning it on or off', () => {
		vi.spyOn(console, 'debug').mockImplementation(() => {});
		const read = vi.spyOn(Storage.prototype, 'getItem');
		for (let i = 0; i < 5; i++) focusTrace('key', { i });
		expect(isFocusTraceEnabled()).toBe(false);
		expect(read.mock.calls.filter(([k]) => k === FOCUS_TRACE_STORAGE_KEY).length).toBeLessThanOrEqual(1);
		const told = (newValue: string | null, key: string | null = FOCUS_TRACE_STORAGE_KEY) => window.dispatchEvent(new StorageEvent('storage', { key, newValue }));
		told('1');
		expect(isFocusTraceEnabled()).toBe(true);
		told('1', 'another-key');
		told(null);
		expect(isFocusTraceEnabled()).toBe(false);
		told('1');
		told(null, null);
		expect(isFocusTraceEnabled()).toBe(false);
	});
});
