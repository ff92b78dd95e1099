import { installSplash } from './shell/splash';
import { mount } from 'svelte';
import './services/fonts.css';
import './services/base.css';
import App from './App.svelte';

installSplash();

const target = document.getElementById('app');
if (target) mount(App, { target });
