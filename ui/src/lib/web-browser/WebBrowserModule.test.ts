import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getCommandBarState } from 'brenmoor-ui';
import { webBrowserHost } from './web-browser-host';
import WebBrowserModule from './WebBrowserModule.svelte';

const frame = () => new Promise((r) => requestAnimationFrame(() => r(undefined)));

let created: [string, string][] = [];
let bounds: [string, { width: number }, boolean][] = [];

beforeEach(() => {
	created = [];
	bounds = [];
	vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
		const size = this.classList.contains('web-browser__host') ? { width: 800, height: 500 } : { width: 0, height: 0 };
		return { x: 0, y: 40, left: 0, top: 40, right: size.width, bottom: 40 + size.height, ...size, toJSON: () => ({}) } as DOMRect;
	});
	vi.spyOn(webBrowserHost, 'ensureWebBrowserWebview').mockImplementation(async (id, address) => void created.push([id, address]));
	vi.spyOn(webBrowserHost, 'syncWebBrowserWebviewBounds').mockImplementation(async (id, rect, visible) => void bounds.push([id, rect, visible]));
	vi.spyOn(webBrowserHost, 'hasWebBrowserWebview').mockImplementation((id) => created.some(([c]) => c === id));
});

afterEach(() => {
	cleanup();
	vi.restoreAllMocks();
});

const instance = (id: string, url = '', title = '') => ({ id, type: 'quorex.module.browser', state: { url, title } });
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('WebBrowserModule', () => {
	it('shows the empty state and submits only web addresses', async () => {
		const updateState = vi.fn();
		render(WebBrowserModule, { moduleInstance: instance('e1'), updateState });
		expect(screen.getByText('Enter an address to visit a page')).toBeTruthy();
		expect(['Back', 'Forward', 'Reload', 'Open in system browser'].map((n) => button(n).disabled)).toEqual([true, true, true, true]);
		const field = screen.getByPlaceholderText('Enter URL') as HTMLInputElement;

		// Focused as a person's click focuses it: keys another test's surface held come to it.
		field.focus();
		await fireEvent.input(field, { target: { value: 'mailto:a@b.test' } });
		await fireEvent.keyDown(field, { key: 'Enter' });
		expect(updateState).not.toHaveBeenCalled();
		expect(field.value).toBe('mailto:a@b.test');

		await fireEvent.input(field, { target: { value: 'localhost:8080/app' } });
		await fireEvent.keyDown(field, { key: 'Enter' });
		expect(updateState).toHaveBeenCalledWith({ url: 'http://localhost:8080/app', title: '' });
		expect(webBrowserHost.sessions.get('e1')?.urls).toEqual(['http://localhost:8080/app']);
		await frame();
		expect(created).toEqual([]);
	});

	it('creates the view once an address is shown, enables Back and Forward by history, hides it under the command bar, and hides the view when unmounted', async () => {
		const view = render(WebBrowserModule, { moduleInstance: instance('p1', 'https://a.test/', 'A') });
		await frame();
		expect(created).toEqual([['p1', 'https://a.test/']]);
		expect((screen.getByPlaceholderText('Enter URL') as HTMLInputElement).value).toBe('https://a.test/');
		expect(button('Reload').disabled).toBe(false);
		expect(screen.queryByText('Enter an address to visit a page')).toBeNull();

		webBrowserHost.sessions.ensureHistory('p1', 'https://a.test/');
		webBrowserHost.sessions.navigated('p1', 'https://b.test/', 'B');
		await frame();
		expect([button('Back').disabled, button('Forward').disabled]).toEqual([false, true]);
		webBrowserHost.sessions.navigated('p1', 'https://a.test/', '');
		await frame();
		expect([button('Back').disabled, button('Forward').disabled]).toEqual([true, false]);

		bounds = [];
		getCommandBarState().open();
		await frame();
		expect(bounds.at(-1)?.[2]).toBe(false);
		getCommandBarState().close();
		await frame();
		expect(bounds.at(-1)?.[2]).toBe(true);

		bounds = [];
		view.unmount();
		expect(bounds).toEqual([['p1', { x: 0, y: 0, width: 0, height: 0 }, false]]);
		webBrowserHost.sessions.forget('p1');
	});
});
