// HTML blocks show only the policy's sanitised output, in the editor and read only.
import { cleanup, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ScrivetEditor from '../../editor/ScrivetEditor.svelte';

afterEach(cleanup);

const NOTE = '<div><img src="x.png" onerror="window.__hit = 1"><a href="javascript:window.__hit = 2">go</a></div>\n\n<script>window.__hit = 3</script>\n\nafter\n';

describe('HTML blocks', () => {
	it.each([false, true])('read only %s: no script, no handler, no script address', async (readonly) => {
		const { container } = render(ScrivetEditor, { value: NOTE, readonly });
		await waitFor(() => expect(container.querySelectorAll('.md-html-output')).toHaveLength(2));
		const shown = [...container.querySelectorAll('.md-html-output')].map((el) => el.innerHTML).join('');
		expect(shown).toContain('<img src="x.png">');
		expect(shown).not.toMatch(/<script|onerror|javascript:/i);
		expect((window as unknown as { __hit?: number }).__hit).toBeUndefined();
	});
});
