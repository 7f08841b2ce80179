import { cleanup, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import MarkdownRenderer from './MarkdownRenderer.svelte';

afterEach(cleanup);

describe('MarkdownRenderer', () => {
	it('keeps the newest text when an older render finishes later, and leaves no script', async () => {
		const slow = '# Old\n\n```ts\nconst a: number = 1;\n```\n';
		const { container, rerender } = render(MarkdownRenderer, { content: slow });
		await rerender({ content: '# New <script>window.hacked = true</script>\n\n<img src=x onerror="window.hacked = true">' });
		await waitFor(() => expect(container.querySelector('h1')?.textContent).toBe('New '));
		await new Promise((r) => setTimeout(r, 300));
		expect(container.querySelector('h1')?.textContent).toBe('New ');
		expect(container.querySelector('script')).toBeNull();
		expect(container.querySelector('img')?.getAttribute('onerror')).toBeNull();
	});
});
