import { afterEach, describe, expect, it } from 'vitest';
import { resetKitPlatform } from 'brenmoor-ui';
import { renderMarkdown } from 'brenmoor-ui/utils/markdown';
import { configureLocalFiles, localFileUrl } from './local-files';

afterEach(() => resetKitPlatform());

describe('local-file addresses', () => {
	it.each([
		['/home/ann/a.png', '/__quorex/asset/home%2Fann%2Fa.png'],
		['/tmp/x/data ü%.bin', '/__quorex/asset/tmp%2Fx%2Fdata%20%C3%BC%25.bin'],
		['/tmp/#1 what?.png', '/__quorex/asset/tmp%2F%231%20what%3F.png'],
		['/tmp/a&b=c+d;e.png', '/__quorex/asset/tmp%2Fa%26b%3Dc%2Bd%3Be.png']
	])('%j is asked for at %j', (path, url) => {
		expect(localFileUrl(path)).toBe(url);
	});

	it('serves a Markdown image beside its note through the local-file route', async () => {
		configureLocalFiles();
		const div = document.createElement('div');
		div.innerHTML = await renderMarkdown('![cat](<cat #1?.png>)', '/notes/50% off/n.md');
		expect(div.querySelector('img')?.getAttribute('src')).toBe('/__quorex/asset/notes%2F50%25%20off%2Fcat%20%231%3F.png');
	});
});
