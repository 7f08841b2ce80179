// The fence's edit component: its language field, the diagram preview and the way back to the code.
import { cleanup, fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import ScrivetEditor from '../../editor/ScrivetEditor.svelte';
import { focusedCode, runSteps, stubTextMeasuring } from '../../editor/typed-keys';

beforeAll(() => {
	// jsdom lays nothing out: mermaid's text measuring gets a fixed box.
	const proto = window.SVGElement.prototype as unknown as { getBBox?: () => DOMRect; getComputedTextLength?: () => number };
	proto.getBBox ??= () => ({ x: 0, y: 0, width: 40, height: 16 }) as DOMRect;
	proto.getComputedTextLength ??= () => 40;
	stubTextMeasuring();
});
afterEach(cleanup);

describe('code fence editing', () => {
	it('a language changed and focus moved elsewhere is written into the opener line alone', async () => {
		const changes: string[] = [];
		const { getByRole } = render(ScrivetEditor, { value: '```python extra words\nprint(1)\n```\n\nafter\n', onchange: (s: string) => changes.push(s) });
		const field = getByRole('textbox', { name: 'Code block language' }) as HTMLInputElement;
		expect(field.value).toBe('python');
		field.focus();
		await fireEvent.input(field, { target: { value: ' ruby ' } });
		await fireEvent.focusOut(field, { relatedTarget: document.body });
		await waitFor(() => expect(changes.at(-1)).toBe('```ruby\nprint(1)\n```\n\nafter\n'));
	});

	it('a diagram that fails shows its message; Code brings the code back to edit', async () => {
		const { findByRole, getByRole, queryByRole } = render(ScrivetEditor, { value: '```Mermaid\ngraph TD; A-->\n```\n' });
		const alert = await findByRole('alert', {}, { timeout: 10_000 });
		expect(alert.textContent?.trim()).not.toBe('');
		expect(queryByRole('textbox', { name: 'Code block content' })).toBe(null);
		await fireEvent.click(getByRole('button', { name: 'Code' }));
		await waitFor(() => expect(getByRole('textbox', { name: 'Code block content' }).textContent).toContain('graph TD; A-->'));
	});

	it('code typed in the code editor reaches the host at once, while the focus stays in the code', async () => {
		const changes: string[] = [];
		const { getByRole } = render(ScrivetEditor, { value: '```js\nlet a = 1;\n```\n', onchange: (s: string) => changes.push(s) });
		const code = await waitFor(() => getByRole('textbox', { name: 'Code block content' }));
		code.focus();
		await fireEvent.focusIn(code);
		const { EditorView } = await import('@codemirror/view');
		EditorView.findFromDOM(code)!.dispatch({ changes: { from: 10, insert: '\nlet b = 2;' } });
		await waitFor(() => expect(changes.at(-1)).toBe('```js\nlet a = 1;\nlet b = 2;\n```\n'));
		// The code editor still holds its text and the document its block.
		expect(code.textContent).toContain('let b = 2;');
	});

	it('a closing fence typed on the last line and Enter end the code there: the code shows what the note holds', async () => {
		const changes: string[] = [];
		const { getByRole } = render(ScrivetEditor, { value: '```\none\n```\n', onchange: (s: string) => changes.push(s) });
		const code = await waitFor(() => getByRole('textbox', { name: 'Code block content' }));
		code.focus();
		await fireEvent.focusIn(code);
		const view = focusedCode()!;
		view.dispatch({ selection: { anchor: view.state.doc.length } });
		await runSteps(['Enter', '```', 'Enter', 'after']);
		await waitFor(() => expect(changes.at(-1)).toBe('```\none\n```\n\nafter\n'));
		expect(getByRole('textbox', { name: 'Code block content' }).textContent).toBe('one');
	});

	it('a language without a grammar edits as plain text', async () => {
		const { getByRole } = render(ScrivetEditor, { value: '```no-such-language\nsome code\n```\n' });
		await waitFor(() => expect(getByRole('textbox', { name: 'Code block content' }).textContent).toBe('some code'));
		expect(() => getByRole('button', { name: 'Preview' })).toThrow();
	});
});
