// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { REQUIRED_THEME_TOKENS } from 'brenmoor-ui';
import { PluginThemeLoader, validateThemeTokens, type ThemeLoaderHost } from './theme-loader';

const sheet = (overrides: Record<string, string | null> = {}) =>
	REQUIRED_THEME_TOKENS.map((t) => {
		const value = t in overrides ? overrides[t] : t === '--shadow-panel' ? '0 1px 2px #0004' : '#123456';
		return value === null ? '' : `${t}: ${value};`;
	}).join('\n');
const manifest = (id: string, extra: Record<string, unknown> = {}) => JSON.stringify({ id, name: 'Midnight', mode: 'dark', ...extra });

/** A plug-ins folder held in memory: paths to file contents; folders are implied. */
function host(files: Record<string, string>, prefs = { colorScheme: 'dark', lightTheme: 'qrx.default-light', darkTheme: 'qrx.default-dark' }) {
	const registered = new Map<string, unknown>([['qrx.default-dark', {}]]);
	const current = { ...prefs };
	const h: ThemeLoaderHost & { registered: typeof registered; applied: unknown[] } = {
		registered,
		applied: [],
		pluginsDir: async () => '/home/.quorex/plugins',
		listDirectory: async (path) => {
			const children = new Map<string, boolean>();
			for (const file of Object.keys(files)) {
				if (!file.startsWith(path + '/')) continue;
				const [name, ...rest] = file.slice(path.length + 1).split('/');
				children.set(name, rest.length > 0);
			}
			if (children.size === 0) throw new Error(`Failed to read ${path}: No such file or directory (os error 2)`);
			return [...children].map(([name, is_dir]) => ({ name, path: `${path}/${name}`, is_dir }));
		},
		readText: async (path) => files[path],
		sheetUrl: (tokens) => `sheet:${tokens.size}`,
		cssSupports: (property, value) => (property === 'color' ? value.startsWith('#') : value.includes('px')),
		themes: {
			register: (t) => void registered.set(t.id, t),
			unregister: (id) => registered.delete(id),
			hasTheme: (id) => registered.has(id),
			applyBasedOnPreference: (p) => void h.applied.push(p)
		},
		preferences: {
			get colorScheme() {
				return current.colorScheme;
			},
			get lightTheme() {
				return current.lightTheme;
			},
			get darkTheme() {
				return current.darkTheme;
			},
			setLightTheme: vi.fn((id: string) => {
				current.lightTheme = id;
			}),
			setDarkTheme: vi.fn((id: string) => {
				current.darkTheme = id;
			})
		}
	};
	return h;
}
const dir = '/home/.quorex/plugins/acme.themes/themes';

describe('PluginThemeLoader', () => {
	it('registers a plug-in theme with the preview taken from its sheet, and nothing for a plug-in without themes', async () => {
		const h = host({ [`${dir}/midnight/theme.json`]: manifest('acme.themes.midnight'), [`${dir}/midnight/theme.css`]: sheet({ '--surface-base': '#000001' }), [`${dir}/notes/readme.txt`]: '' });
		const loader = new PluginThemeLoader(h);
		await loader.registerPluginThemes('acme.none');
		await loader.registerPluginThemes('acme.themes');
		expect(h.registered.get('acme.themes.midnight')).toEqual({
			id: 'acme.themes.midnight',
			name: 'Midnight',
			mode: 'dark',
			preview: { background: '#000001', foreground: '#123456', accent: '#123456' },
			cssUrl: 'sheet:47'
		});
		expect(loader.getRegisteredThemes('acme.themes').map((t) => t.id)).toEqual(['acme.themes.midnight']);
	});

	it.each([
		['a folder with only theme.css', { [`${dir}/a/theme.css`]: sheet() }, 'Theme "a" must contain both theme.json and theme.css'],
		['an id of another plug-in', { [`${dir}/a/theme.json`]: manifest('other.midnight'), [`${dir}/a/theme.css`]: sheet() }, `${dir}/a/theme.json id must be a trimmed, plugin-owned id beginning with "acme.themes."`],
		['an unknown manifest field', { [`${dir}/a/theme.json`]: manifest('acme.themes.a', { colors: 1, x: 2 }), [`${dir}/a/theme.css`]: sheet() }, `${dir}/a/theme.json contains unsupported field(s): colors, x`],
		['a bad preview colour', { [`${dir}/a/theme.json`]: manifest('acme.themes.a', { preview: { background: 'nope', foreground: '#fff', accent: '#fff' } }), [`${dir}/a/theme.css`]: sheet() }, 'Theme preview.background is not a valid CSS color: "nope"'],
		['a sheet without --shadow-panel', { [`${dir}/a/theme.json`]: manifest('acme.themes.a'), [`${dir}/a/theme.css`]: sheet({ '--shadow-panel': null }) }, `${dir}/a/theme.css is missing required theme token(s): --shadow-panel`],
		['a token that is not a colour', { [`${dir}/a/theme.json`]: manifest('acme.themes.a'), [`${dir}/a/theme.css`]: sheet({ '--text-primary': 'not-a-colour' }) }, `${dir}/a/theme.css has an invalid color value for --text-primary: "not-a-colour"`],
		['an id taken twice', { [`${dir}/a/theme.json`]: manifest('acme.themes.a'), [`${dir}/a/theme.css`]: sheet(), [`${dir}/b/theme.json`]: manifest('acme.themes.a'), [`${dir}/b/theme.css`]: sheet() }, 'Theme id collision: "acme.themes.a" is already registered']
	])('fails activation for %s and leaves no theme of the plug-in', async (_, files, message) => {
		const h = host(files);
		await expect(new PluginThemeLoader(h).registerPluginThemes('acme.themes')).rejects.toThrow(message);
		expect([...h.registered.keys()]).toEqual(['qrx.default-dark']);
	});

	const midnight = { [`${dir}/m/theme.json`]: manifest('acme.themes.midnight'), [`${dir}/m/theme.css`]: sheet() };

	it("takes a checked plug-in's themes from its checked files, never listing its folder", async () => {
		const files = { ...midnight, [`${dir}/late/theme.json`]: manifest('acme.themes.late'), [`${dir}/late/theme.css`]: sheet() };
		const h = host(files);
		const listed = vi.spyOn(h, 'listDirectory');
		h.checkedFiles = (id) => (id === 'acme.themes' ? ['manifest.json', 'main.js', 'themes/m/theme.json', 'themes/m/theme.css'] : ['manifest.json', 'main.js']);
		const loader = new PluginThemeLoader(h);
		await loader.registerPluginThemes('acme.themes');
		await loader.registerPluginThemes('acme.plain');
		// A theme folder added after install is not among the checked files.
		expect(loader.getRegisteredThemes().map((t) => t.id)).toEqual(['acme.themes.midnight']);
		expect(listed).not.toHaveBeenCalled();
		h.checkedFiles = () => ['themes/m/theme.css'];
		await expect(new PluginThemeLoader(h).registerPluginThemes('acme.themes')).rejects.toThrow('Theme "m" must contain both theme.json and theme.css');
	});

	it('resets the dark preference when a disable of the selected theme is committed', async () => {
		const h = host(midnight, { colorScheme: 'dark', lightTheme: 'qrx.default-light', darkTheme: 'acme.themes.midnight' });
		const loader = new PluginThemeLoader(h);
		await loader.registerPluginThemes('acme.themes');
		loader.unregisterPluginThemes('acme.themes');
		expect(h.registered.has('acme.themes.midnight')).toBe(false);
		expect(h.preferences.darkTheme).toBe('acme.themes.midnight');
		await loader.commitPluginThemeRemoval('acme.themes');
		expect(h.preferences.setDarkTheme).toHaveBeenCalledWith('qrx.default-dark');
		expect(h.applied).toEqual([{ colorScheme: 'dark', lightTheme: 'qrx.default-light', darkTheme: 'qrx.default-dark' }]);
	});

	it('keeps the preference when re-activation brings the same theme back', async () => {
		const h = host(midnight, { colorScheme: 'dark', lightTheme: 'qrx.default-light', darkTheme: 'acme.themes.midnight' });
		const loader = new PluginThemeLoader(h);
		await loader.registerPluginThemes('acme.themes');
		loader.unregisterPluginThemes('acme.themes');
		await loader.registerPluginThemes('acme.themes');
		await loader.commitPluginThemeRegistration('acme.themes');
		expect(h.preferences.setDarkTheme).not.toHaveBeenCalled();
		expect(h.applied).toHaveLength(1);
		await loader.commitPluginThemeRemoval('acme.themes');
		expect(h.applied).toHaveLength(1);
	});
});

describe('theme sheets', () => {
	it('refuses a theme value that names an address', () => {
		const sheet = (bad: string) => REQUIRED_THEME_TOKENS.map((t) => `${t}: ${t === '--surface-base' ? bad : '#000'};`).join('\n');
		expect(() => validateThemeTokens(sheet('url(https://x.example/a.png)'), 'theme.css')).toThrow('theme.css has an unsafe value for --surface-base');
		expect(validateThemeTokens(sheet('#111'), 'theme.css').get('--surface-base')).toBe('#111');
	});
});
