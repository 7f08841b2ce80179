import { afterEach, describe, expect, it, vi } from 'vitest';
import { holdKeysForField } from 'brenmoor-ui/utils/type-ahead';
import { capturePageState, restorePageState, trackTimers } from './test-isolation';

// What one file leaves, put back before the next file sharing the worker runs.
describe('a file leaving the page other than it found it', () => {
	const g = globalThis as unknown as Record<string, unknown>;
	const prototypeExecCommand = Document.prototype.execCommand;
	const matchMedia = window.matchMedia;
	const innerWidth = window.innerWidth;
	const now = Date.now;
	const getClientRects = Range.prototype.getClientRects;
	const animate = Object.getOwnPropertyDescriptor(Element.prototype, 'animate');

	it.each<[string, () => void, () => void]>([
		[
			'nodes in the body and head, and the focus on one of them',
			() => {
				const field = document.body.appendChild(document.createElement('input'));
				field.focus();
				document.head.append(document.createElement('style'));
			},
			() => {
				expect(document.body.childNodes.length).toBe(0);
				expect(document.head.childNodes.length).toBe(0);
				expect(document.activeElement).toBe(document.body);
			}
		],
		[
			'attributes on the root elements, and the title',
			() => {
				document.documentElement.setAttribute('data-theme', 'dark');
				document.body.className = 'dragging';
				document.title = 'left';
			},
			() => {
				expect(document.documentElement.getAttribute('data-theme')).toBeNull();
				expect(document.body.hasAttribute('class')).toBe(false);
				expect(document.title).toBe('');
			}
		],
		[
			'a document method set on the document itself',
			() => {
				document.execCommand = () => {
					throw new Error('no');
				};
			},
			() => {
				expect(Object.hasOwn(document, 'execCommand')).toBe(false);
				expect(document.execCommand).toBe(prototypeExecCommand);
			}
		],
		[
			'prototype members added and replaced, and a static replaced',
			() => {
				Element.prototype.animate = vi.fn();
				Range.prototype.getClientRects = vi.fn();
				Date.now = () => 0;
			},
			() => {
				expect(Object.getOwnPropertyDescriptor(Element.prototype, 'animate')).toEqual(animate);
				expect(Range.prototype.getClientRects).toBe(getClientRects);
				expect(Date.now).toBe(now);
			}
		],
		[
			'globals assigned, defined and added',
			() => {
				window.matchMedia = vi.fn();
				Object.defineProperty(window, 'innerWidth', { value: 10, configurable: true });
				g.__left = { by: 'a test' };
			},
			() => {
				expect(window.matchMedia).toBe(matchMedia);
				expect(window.innerWidth).toBe(innerWidth);
				expect('__left' in globalThis).toBe(false);
			}
		],
		[
			'storage and the address',
			() => {
				localStorage.setItem('left', '1');
				sessionStorage.setItem('left', '1');
				history.pushState(null, '', '/elsewhere#there');
			},
			() => {
				expect([localStorage.length, sessionStorage.length]).toEqual([0, 0]);
				expect(location.pathname).toBe('/');
				expect(location.hash).toBe('');
			}
		]
	])('%s', (_name, leave, expectRestored) => {
		const state = capturePageState();
		leave();
		expect(restorePageState(state)).not.toEqual([]);
		expectRestored();
		expect(restorePageState(state)).toEqual([]);
	});
});

describe('timers a file leaves', () => {
	afterEach(() => vi.useRealTimers());

	it('runs pending timers, and what they start, now; clears repeating ones; leaves timers done or cleared alone', async () => {
		const ran: string[] = [];
		const resources = trackTimers();
		setTimeout(() => {
			ran.push('timeout');
			setTimeout(() => ran.push('chained'), 1000);
		}, 60_000);
		requestAnimationFrame(() => ran.push('frame'));
		const interval = vi.fn();
		setInterval(interval, 1);
		clearTimeout(setTimeout(() => ran.push('cleared'), 1));
		await new Promise((resolve) => setTimeout(() => resolve(ran.push('done')), 5));
		expect(resources.release()).toEqual(['timer run', 'timer run', 'timer run', 'interval cleared']);
		expect(ran.sort()).toEqual(['chained', 'done', 'frame', 'timeout']);
		const calls = interval.mock.calls.length;
		await new Promise((resolve) => setTimeout(resolve, 20));
		expect(interval.mock.calls.length).toBe(calls);
	});

	it('lets a key hold a file armed come to rest, so keys reach the next file and a later hold works', () => {
		const keys: string[] = [];
		const onKey = (event: KeyboardEvent) => keys.push(event.key);
		const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key }));
		const resources = trackTimers();
		holdKeysForField();
		resources.release();
		window.addEventListener('keydown', onKey);
		press('a');
		expect(keys).toEqual(['a']);
		// Armed again, the hold takes keys as it did the first time.
		vi.useFakeTimers();
		holdKeysForField();
		press('b');
		vi.runOnlyPendingTimers();
		press('c');
		window.removeEventListener('keydown', onKey);
		expect(keys).toEqual(['a', 'c']);
	});
});
