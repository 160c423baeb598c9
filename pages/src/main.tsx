import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { connectNativeApi } from './api';
import { App } from './App';
import { applyStoredTheme } from './useTheme';
import './styles.css';

applyStoredTheme();

// Only the application's own menus may appear.
document.addEventListener('contextmenu', (event) => event.preventDefault());

const root = document.getElementById('root');
if (!root) throw new Error('The page has no #root element');

createRoot(root).render(
  <StrictMode>
    <App api={connectNativeApi()} />
  </StrictMode>,
);
