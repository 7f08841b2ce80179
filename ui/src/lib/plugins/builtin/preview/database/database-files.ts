// Which files are SQLite databases to the preview: the name's last extension alone decides.
export const DATABASE_EXTENSIONS = ['db', 'sqlite', 'sqlite3', 'db3', 's3db', 'sl3'];

export function databaseExtension(name: string): string {
	const dot = name.lastIndexOf('.');
	return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}
export const isDatabaseFileName = (name: string) => DATABASE_EXTENSIONS.includes(databaseExtension(name));
